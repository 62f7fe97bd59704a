/*
 * Sorts keys and converts between them and bytes, letters and printable codes, relying on letter
 * keys having consecutive scan codes along each keyboard row.
 */
#include "console/key.h"

#include <cstring>

namespace quiv {

namespace {

// The letters of the PC keyboard's three letter rows and the scan code of
// each row's first key.
struct LetterRow {
  const char* letters;
  std::uint8_t first_scan_code;
};
constexpr LetterRow kLetterRows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};

}  // namespace

bool IsFunctionKey(Key key) {
  // The kind must be tested too: the characters ';' (59) to 'D' (68) have the same codes as F1 to
  // F10.
  return (key.is_extended() && key.code() >= keys::kF1.code() && key.code() <= keys::kF10.code()) ||
         key == keys::kF11 || key == keys::kF12;
}

Key ByteKey(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
      return keys::kCtrl2;
    case 0x7F:
    case 0x08:
      return keys::kBackspace;
    case 0x0A:
    case 0x0D:
      return keys::kEnter;
    default:
      return Key::Character(byte);
  }
}

std::optional<Key> AltKey(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c < 'a' || c > 'z') return std::nullopt;
  for (const LetterRow& row : kLetterRows) {
    // The scan code is the row's first plus the letter's place: 'm' is at index 6 of the row
    // starting at 44, giving 50.
    if (const char* at = std::strchr(row.letters, c)) {
      return Key::Extended(static_cast<std::uint8_t>(row.first_scan_code + (at - row.letters)));
    }
  }
  return std::nullopt;
}

std::string CodesOf(Key key) {
  if (key.none()) return std::string();
  const std::string code = std::to_string(key.code());
  return key.is_extended() ? "0 " + code : code;
}

}  // namespace quiv
