// A key event as a console that reports keys as events hands it over (the
// Windows console): pressed or released, its virtual-key code, its PC scan
// code, the UTF-16 character it types (0 for none) and the state of the
// modifier keys. KeyOfEvent decodes it into the program's one key type by
// the rules the terminal's keys follow:
// - Function, cursor and editing keys (by virtual-key code) are the named
//   extended keys, in their Ctrl forms where those have keys of their own
//   and Ctrl is held; Shift and Alt without Ctrl give the plain key, but
//   Shift and Tab is Shift-Tab. Ctrl-Break is the Ctrl-Break key. Esc,
//   Enter, BackSpace and Tab are their keys by virtual-key code too, also
//   when the event carries no character for them.
// - Alt (without Ctrl) and a letter key is Alt and that letter (AltKey);
//   Alt and any other key is that key.
// - A typed character is its key: below 80h by ByteKey (Ctrl-C 3, Esc 27,
//   BackSpace 8, Enter 13, Tab 9, Ctrl-Z 26 an ordinary key), others the
//   character key of their code page 437 code. Ctrl and 2, which types NUL,
//   is Ctrl-2. AltGr (Ctrl and Alt both held) types characters too.
// - A character composed on the numeric pad with Alt held comes with the
//   release of Alt.
// Every other event is no key: releases, the modifier keys alone, keys that
// type nothing, characters the code page lacks.
#ifndef QUIVSORT_CONSOLE_CONSOLE_KEY_EVENT_H_
#define QUIVSORT_CONSOLE_CONSOLE_KEY_EVENT_H_

#include <cstdint>

#include "console/key.h"

namespace quiv {

struct ConsoleKeyEvent {
  bool pressed = true;
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  char16_t character = 0;
  std::uint32_t modifiers = 0;  // the kModifier... bits held
};

// The console's own numbers for keys and modifiers, those of its documented
// interface.
namespace console_keys {
inline constexpr std::uint32_t kModifierRightAlt = 0x0001;
inline constexpr std::uint32_t kModifierLeftAlt = 0x0002;
inline constexpr std::uint32_t kModifierRightCtrl = 0x0004;
inline constexpr std::uint32_t kModifierLeftCtrl = 0x0008;
inline constexpr std::uint32_t kModifierShift = 0x0010;

inline constexpr std::uint16_t kVirtualCancel = 0x03;  // Ctrl-Break
inline constexpr std::uint16_t kVirtualBack = 0x08;
inline constexpr std::uint16_t kVirtualTab = 0x09;
inline constexpr std::uint16_t kVirtualReturn = 0x0D;
inline constexpr std::uint16_t kVirtualShift = 0x10;
inline constexpr std::uint16_t kVirtualControl = 0x11;
inline constexpr std::uint16_t kVirtualMenu = 0x12;  // Alt
inline constexpr std::uint16_t kVirtualEscape = 0x1B;
inline constexpr std::uint16_t kVirtualPrior = 0x21;  // PgUp
inline constexpr std::uint16_t kVirtualNext = 0x22;   // PgDn
inline constexpr std::uint16_t kVirtualEnd = 0x23;
inline constexpr std::uint16_t kVirtualHome = 0x24;
inline constexpr std::uint16_t kVirtualLeft = 0x25;
inline constexpr std::uint16_t kVirtualUp = 0x26;
inline constexpr std::uint16_t kVirtualRight = 0x27;
inline constexpr std::uint16_t kVirtualDown = 0x28;
inline constexpr std::uint16_t kVirtualInsert = 0x2D;
inline constexpr std::uint16_t kVirtualDelete = 0x2E;
inline constexpr std::uint16_t kVirtualDigit2 = 0x32;
inline constexpr std::uint16_t kVirtualLetterA = 0x41;  // A-Z follow in order
inline constexpr std::uint16_t kVirtualLetterZ = 0x5A;
inline constexpr std::uint16_t kVirtualF1 = 0x70;  // F1-F12 follow in order
inline constexpr std::uint16_t kVirtualF12 = 0x7B;
}  // namespace console_keys

// The key that `event` stands for, or no key (see above).
Key KeyOfEvent(const ConsoleKeyEvent& event);

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_CONSOLE_KEY_EVENT_H_
