/*
 * Decodes one key event into one key by trying rules in a fixed order, the first match winning:
 * releases, named keys, Alt with a letter, typed characters, and last Ctrl with 2. No state is
 * kept between events, so each result depends on that event alone.
 */
#include "console/console_key_event.h"

#include <optional>

#include "services/code_page.h"

namespace quiv {

namespace {

using namespace console_keys;

// Each mask covers the left and right keys, so a nonzero test means that either one is held.
constexpr std::uint32_t kAlt = kModifierLeftAlt | kModifierRightAlt;
constexpr std::uint32_t kCtrl = kModifierLeftCtrl | kModifierRightCtrl;
constexpr char16_t kFirstNonAscii = 0x80;

struct NamedKey {
  std::uint16_t virtual_key;
  Key plain;
  Key with_ctrl;  // the plain key where Ctrl has no key of its own
};

// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {kVirtualEscape, keys::kEsc,       keys::kEsc},
    {kVirtualReturn, keys::kEnter,     keys::kEnter},
    {kVirtualBack,   keys::kBackspace, keys::kBackspace},
    {kVirtualTab,    keys::kTab,       keys::kTab},
    {kVirtualCancel, keys::kCtrlBreak, keys::kCtrlBreak},
    {kVirtualPrior,  keys::kPageUp,    keys::kPageUp},
    {kVirtualNext,   keys::kPageDown,  keys::kPageDown},
    {kVirtualEnd,    keys::kEnd,       keys::kCtrlEnd},
    {kVirtualHome,   keys::kHome,      keys::kCtrlHome},
    {kVirtualLeft,   keys::kLeft,      keys::kCtrlLeft},
    {kVirtualUp,     keys::kUp,        keys::kUp},
    {kVirtualRight,  keys::kRight,     keys::kCtrlRight},
    {kVirtualDown,   keys::kDown,      keys::kDown},
    {kVirtualInsert, keys::kInsert,    keys::kInsert},
    {kVirtualDelete, keys::kDelete,    keys::kDelete},
};
// clang-format on

std::optional<Key> NamedKeyOf(const ConsoleKeyEvent& event) {
  const bool ctrl = (event.modifiers & kCtrl) != 0;
  // Modifiers are not looked at here, so Ctrl and F3 is plain F3: 0x72 - 0x70 + 1 = 3.
  if (event.virtual_key >= kVirtualF1 && event.virtual_key <= kVirtualF12)
    return keys::Function(event.virtual_key - kVirtualF1 + 1);
  // This must precede the table, whose Tab row ignores Shift. With Ctrl also held, the table gives
  // plain Tab.
  if (event.virtual_key == kVirtualTab && (event.modifiers & kModifierShift) != 0 && !ctrl)
    return keys::kShiftTab;
  for (const NamedKey& named : kNamedKeys) {
    if (named.virtual_key == event.virtual_key) return ctrl ? named.with_ctrl : named.plain;
  }
  return std::nullopt;
}

Key CharacterKey(char16_t character) {
  if (character < kFirstNonAscii) return ByteKey(static_cast<std::uint8_t>(character));
  // A character with no code page byte yields the empty key rather than a substitute.
  if (auto byte = ByteOf(character)) return Key::Character(*byte);
  return Key();
}

}  // namespace

Key KeyOfEvent(const ConsoleKeyEvent& event) {
  if (!event.pressed) {
    // Alt released after a code typed on the numeric pad: the character.
    if (event.virtual_key == kVirtualMenu && event.character != 0)
      return CharacterKey(event.character);
    return Key();
  }
  // Named keys go before characters, so Enter or BackSpace is recognised whatever character the
  // event carries, even none.
  if (std::optional<Key> named = NamedKeyOf(event)) return *named;
  const bool ctrl = (event.modifiers & kCtrl) != 0;
  const bool alt = (event.modifiers & kAlt) != 0;
  // Excluding Ctrl lets AltGr combinations reach the character rule. The letter comes from the
  // virtual key, so Shift and Caps Lock do not matter: 0x43 gives 'c'.
  if (alt && !ctrl && event.virtual_key >= kVirtualLetterA && event.virtual_key <= kVirtualLetterZ)
    return *AltKey(static_cast<char>('a' + (event.virtual_key - kVirtualLetterA)));
  if (event.character != 0) return CharacterKey(event.character);
  // NUL is also the value for "no character", so the test above cannot catch this key and the
  // virtual key decides.
  if (ctrl && event.virtual_key == kVirtualDigit2) return keys::kCtrl2;
  return Key();
}

}  // namespace quiv
