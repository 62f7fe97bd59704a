/*
 * Checks how one console key event is turned into the program's key, by building events by hand
 * and comparing what KeyOfEvent returns with the expected Key. No console is read here, so the
 * decoding is tested apart from the reading and queueing of events. Presses go through one table
 * of cases; releases have a test of their own, since their rule is a different one. In both, an
 * empty Key() stands for an event that yields no key.
 */
#include "console/console_key_event.h"

#include <gtest/gtest.h>

#include "tests/support/key_printing.h"

namespace quiv {
namespace {

using namespace console_keys;

constexpr std::uint32_t kShift = kModifierShift;
// The left Ctrl bit serves for nearly all the Ctrl cases; the "Ctrl Right" case passes the right
// Ctrl bit instead, so that both sides are covered.
constexpr std::uint32_t kCtrl = kModifierLeftCtrl;
constexpr std::uint32_t kAlt = kModifierLeftAlt;
// Windows reports AltGr as right Alt together with left Ctrl. The pair has to be told from Alt
// alone: Q with '@' and both bits is the character '@', while X with right Alt alone is the
// extended key of its scan code, 45.
constexpr std::uint32_t kAltGr = kModifierRightAlt | kModifierLeftCtrl;
// Bits the decoding does not look at: Num Lock (20h), an enhanced key (100h).
constexpr std::uint32_t kNumLockEnhanced = 0x0120;

struct Case {
  // Printed when the case fails, as the loop's shared EXPECT_EQ line would not tell which one it
  // was.
  const char* what;
  ConsoleKeyEvent event;
  Key expected;
};

// Events as the console reports them: virtual-key code, scan code,
// character, modifiers.
ConsoleKeyEvent Pressed(std::uint16_t virtual_key, std::uint16_t scan_code, char16_t character,
                        std::uint32_t modifiers = 0) {
  // The leading true marks a press; a test that needs a release clears that field afterwards or
  // builds the event itself.
  return ConsoleKeyEvent{true, virtual_key, scan_code, character, modifiers};
}

// The rows pin down which part of an event decides. Enter with character 13, 10 or 0 is the same
// key, so there the virtual-key code counts. Alt with a letter gives the scan code, as 16 for Q,
// but Alt with the digit 1 stays the character '1'. A typed character is translated to the
// program's own code: U+00E9 becomes 82h, and the euro sign, which has none, gives no key.
// Modifiers without a key of their own fall back to the plain key, as Ctrl Up to Up. EXPECT_EQ
// lets the later rows run after a failure.
TEST(ConsoleKeyEventTest, PressedKeysAsTheProgramsKeys) {
  // clang-format off
  const Case cases[] = {
      {"a",            Pressed('A', 30, u'a'),                   Key::Character('a')},
      {"Shift A",      Pressed('A', 30, u'A', kShift),           Key::Character('A')},
      {"digit",        Pressed('7', 8, u'7'),                    Key::Character('7')},
      {"Esc",          Pressed(kVirtualEscape, 1, 27),           keys::kEsc},
      {"Esc, no char", Pressed(kVirtualEscape, 1, 0),            keys::kEsc},
      {"Alt Esc",      Pressed(kVirtualEscape, 1, 27, kAlt),     keys::kEsc},
      {"Enter, no char", Pressed(kVirtualReturn, 28, 0),         keys::kEnter},
      {"Enter",        Pressed(kVirtualReturn, 28, 13),          keys::kEnter},
      {"pad Enter",    Pressed(kVirtualReturn, 28, 13, kNumLockEnhanced), keys::kEnter},
      {"Ctrl Enter",   Pressed(kVirtualReturn, 28, 10, kCtrl),   keys::kEnter},
      {"BackSpace",    Pressed(kVirtualBack, 14, 8),             keys::kBackspace},
      {"Ctrl BackSp",  Pressed(kVirtualBack, 14, 0x7F, kCtrl),   keys::kBackspace},
      {"Tab",          Pressed(kVirtualTab, 15, 9),              keys::kTab},
      {"Shift Tab",    Pressed(kVirtualTab, 15, 9, kShift),      keys::kShiftTab},
      {"Ctrl C",       Pressed('C', 46, 3, kCtrl),               keys::kCtrlC},
      {"Ctrl Z",       Pressed('Z', 44, 26, kCtrl),              Key::Character(26)},
      {"Ctrl 2",       Pressed(kVirtualDigit2, 3, 0, kCtrl),     keys::kCtrl2},
      {"Ctrl Break",   Pressed(kVirtualCancel, 70, 0, kCtrl),    keys::kCtrlBreak},
      {"e acute",      Pressed(0xDE, 40, u'\u00E9'),             Key::Character(0x82)},
      {"AltGr at",     Pressed('Q', 16, u'@', kAltGr),           Key::Character('@')},
      {"euro lacking", Pressed('E', 18, u'\u20AC', kAltGr),      Key()},
      {"Alt q",        Pressed('Q', 16, u'q', kAlt),             Key::Extended(16)},
      {"Alt Shift M",  Pressed('M', 50, u'M', kAlt | kShift),    Key::Extended(50)},
      {"right Alt x",  Pressed('X', 45, u'x', kModifierRightAlt), Key::Extended(45)},
      {"Alt digit",    Pressed('1', 2, u'1', kAlt),              Key::Character('1')},
      {"F1",           Pressed(kVirtualF1, 59, 0),               keys::kF1},
      {"F10",          Pressed(kVirtualF1 + 9, 68, 0),           keys::kF10},
      {"F11",          Pressed(kVirtualF1 + 10, 87, 0),          keys::kF11},
      {"F12",          Pressed(kVirtualF12, 88, 0),              keys::kF12},
      {"Shift F5",     Pressed(kVirtualF1 + 4, 63, 0, kShift),   keys::Function(5)},
      {"Home",         Pressed(kVirtualHome, 71, 0, kNumLockEnhanced), keys::kHome},
      {"pad Home",     Pressed(kVirtualHome, 71, 0),             keys::kHome},
      {"End",          Pressed(kVirtualEnd, 79, 0),              keys::kEnd},
      {"PgUp",         Pressed(kVirtualPrior, 73, 0),            keys::kPageUp},
      {"PgDn",         Pressed(kVirtualNext, 81, 0),             keys::kPageDown},
      {"Up",           Pressed(kVirtualUp, 72, 0),               keys::kUp},
      {"Down",         Pressed(kVirtualDown, 80, 0),             keys::kDown},
      {"Left",         Pressed(kVirtualLeft, 75, 0),             keys::kLeft},
      {"Right",        Pressed(kVirtualRight, 77, 0),            keys::kRight},
      {"Ins",          Pressed(kVirtualInsert, 82, 0),           keys::kInsert},
      {"Del",          Pressed(kVirtualDelete, 83, 0),           keys::kDelete},
      {"Ctrl Left",    Pressed(kVirtualLeft, 75, 0, kCtrl),      keys::kCtrlLeft},
      {"Ctrl Right",   Pressed(kVirtualRight, 77, 0, kModifierRightCtrl), keys::kCtrlRight},
      {"Ctrl Home",    Pressed(kVirtualHome, 71, 0, kCtrl),      keys::kCtrlHome},
      {"Ctrl End",     Pressed(kVirtualEnd, 79, 0, kCtrl),       keys::kCtrlEnd},
      {"Ctrl Up",      Pressed(kVirtualUp, 72, 0, kCtrl),        keys::kUp},
      {"Alt Left",     Pressed(kVirtualLeft, 75, 0, kAlt),       keys::kLeft},
      {"Shift Del",    Pressed(kVirtualDelete, 83, 0, kShift),   keys::kDelete},
      {"Shift alone",  Pressed(kVirtualShift, 42, 0, kShift),    Key()},
      {"Ctrl alone",   Pressed(kVirtualControl, 29, 0, kCtrl),   Key()},
      {"Alt alone",    Pressed(kVirtualMenu, 56, 0, kAlt),       Key()},
      {"types nothing", Pressed(0x14, 58, 0),                    Key()},  // Caps Lock
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(KeyOfEvent(c.event), c.expected) << c.what;
}

// A release normally yields nothing, or every keystroke would count twice. The exception is the
// release of Alt that carries a character.
TEST(ConsoleKeyEventTest, ReleasesAreNoKeyButAnAltComposedCharacter) {
  ConsoleKeyEvent released = Pressed('A', 30, u'a');
  // Only this field changes, so the event still carries 'a': a character alone must not make a
  // release into a key.
  released.pressed = false;
  EXPECT_EQ(KeyOfEvent(released), Key());
  // Alt held while 1, 3, 0 are typed on the numeric pad: the character comes
  // with Alt's release.
  ConsoleKeyEvent alt_released{false, kVirtualMenu, 56, u'\u00E9', 0};
  EXPECT_EQ(KeyOfEvent(alt_released), Key::Character(0x82));
  // The same release without a character is Alt let go with nothing composed, which must not reach
  // the program as a key.
  alt_released.character = 0;
  EXPECT_EQ(KeyOfEvent(alt_released), Key());
}

}  // namespace
}  // namespace quiv
