// One key as the console hands it over: a character key, carrying its code
// page 437 code (Esc 27, Enter 13), or an extended key, one without a
// character code (function, cursor and editing keys, Alt and a letter),
// carrying its scan code. Every key source turns what it reads into these
// keys before anyone sees them, so the users of keys only compare them with
// the named keys below. A default-made key is no key: what a poll finds when
// nothing waits, and what a wait returns when piped input has ended.
//
// The named extended keys and their scan codes: F1-F10 59-68, F11 133,
// F12 134, Home 71, Up 72, PgUp 73, Left 75, Right 77, End 79, Down 80,
// PgDn 81, Ins 82, Del 83, Ctrl-Left 115, Ctrl-Right 116, Ctrl-End 117,
// Ctrl-Home 119, Shift-Tab 15, Ctrl-Break 0, Ctrl-2 (NUL) 3; Alt and a
// letter the scan code of the letter's key (Alt-Q 16 ... Alt-M 50).
#ifndef QUIVSORT_CONSOLE_KEY_H_
#define QUIVSORT_CONSOLE_KEY_H_

#include <cstdint>
#include <optional>
#include <string>

namespace quiv {

class Key {
 public:
  // No key.
  constexpr Key() = default;

  // The character key of code page 437 code `code`.
  static constexpr Key Character(std::uint8_t code) { return Key(Kind::kCharacter, code); }
  // The extended key of scan code `scan_code`.
  static constexpr Key Extended(std::uint8_t scan_code) { return Key(Kind::kExtended, scan_code); }

  constexpr bool none() const { return kind_ == Kind::kNone; }
  constexpr bool is_character() const { return kind_ == Kind::kCharacter; }
  constexpr bool is_extended() const { return kind_ == Kind::kExtended; }
  // The character code of a character key, the scan code of an extended
  // key, 0 for no key.
  constexpr std::uint8_t code() const { return code_; }

  friend constexpr bool operator==(Key, Key) = default;

 private:
  enum class Kind : std::uint8_t { kNone, kCharacter, kExtended };
  constexpr Key(Kind kind, std::uint8_t code) : kind_(kind), code_(code) {}

  Kind kind_ = Kind::kNone;
  std::uint8_t code_ = 0;
};

namespace keys {
inline constexpr Key kCtrlC = Key::Character(3);
inline constexpr Key kBackspace = Key::Character(8);
inline constexpr Key kTab = Key::Character(9);
inline constexpr Key kEnter = Key::Character(13);
inline constexpr Key kEsc = Key::Character(27);

inline constexpr Key kCtrlBreak = Key::Extended(0);
inline constexpr Key kCtrl2 = Key::Extended(3);
inline constexpr Key kShiftTab = Key::Extended(15);
inline constexpr Key kF1 = Key::Extended(59);
inline constexpr Key kF10 = Key::Extended(68);
inline constexpr Key kHome = Key::Extended(71);
inline constexpr Key kUp = Key::Extended(72);
inline constexpr Key kPageUp = Key::Extended(73);
inline constexpr Key kLeft = Key::Extended(75);
inline constexpr Key kRight = Key::Extended(77);
inline constexpr Key kEnd = Key::Extended(79);
inline constexpr Key kDown = Key::Extended(80);
inline constexpr Key kPageDown = Key::Extended(81);
inline constexpr Key kInsert = Key::Extended(82);
inline constexpr Key kDelete = Key::Extended(83);
inline constexpr Key kCtrlLeft = Key::Extended(115);
inline constexpr Key kCtrlRight = Key::Extended(116);
inline constexpr Key kCtrlEnd = Key::Extended(117);
inline constexpr Key kCtrlHome = Key::Extended(119);
inline constexpr Key kF11 = Key::Extended(133);
inline constexpr Key kF12 = Key::Extended(134);

// F1 to F12 for `number` 1 to 12. Requires 1 <= number <= 12.
constexpr Key Function(int number) {
  if (number <= 10) return Key::Extended(static_cast<std::uint8_t>(kF1.code() + number - 1));
  return Key::Extended(static_cast<std::uint8_t>(kF11.code() + number - 11));
}
}  // namespace keys

// True for F1 to F12.
bool IsFunctionKey(Key key);

// The key that a single byte typed or piped stands for: 7Fh and 08h are
// Backspace, 0Ah and 0Dh Enter, 00h the extended key of Ctrl-2; every other
// byte is the character key of that code.
Key ByteKey(std::uint8_t byte);

// Alt and the character `c` (what a terminal sends as Esc then `c`): an
// extended key for a letter (either case); nothing for any other
// character.
std::optional<Key> AltKey(char c);

// The key's codes as decimal numbers between blanks: "27" for Esc, "0 59"
// for F1; empty for no key.
std::string CodesOf(Key key);

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_KEY_H_
