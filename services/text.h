// Texts: byte strings of 0 to 32767 bytes read as code page 437 characters,
// positions counted from 1. A blank is the byte 20h and nothing else. Every
// operation returns a new text (replace in place and fixed field copy
// excepted) and raises a RunTimeError where the program's rules call for one;
// an operation that raises changes nothing.
#ifndef QUIVSORT_SERVICES_TEXT_H_
#define QUIVSORT_SERVICES_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quiv {

using Text = std::string;

inline constexpr std::size_t kMaxTextLength = 32767;
inline constexpr char kBlank = ' ';

// Raises a RunTimeError when a text of `length` bytes cannot be made.
void CheckTextLength(std::size_t length);

// The number of bytes of `text`.
std::int16_t TextLength(const Text& text);

// `left` followed by `right`; raises when the result exceeds 32767 bytes.
Text Join(const Text& left, const Text& right);

// The first `count` bytes (all of them when fewer); raises for count < 0.
Text LeftPart(const Text& text, std::int16_t count);

// Up to `count` bytes from position `start`; empty when start lies beyond
// the end; raises for start < 1 or count < 0.
Text MiddlePart(const Text& text, std::int16_t start, std::int16_t count);

// Overwrites k bytes of `variable` from `start` with the first k bytes of
// `replacement`, k the smallest of count, the replacement's length and the
// bytes from start to the end. The length never changes. Raises for
// start < 1, count < 0 or start beyond the last byte, leaving `variable`.
void ReplaceInPlace(Text& variable, std::int16_t start, std::int16_t count,
                    const Text& replacement);

// The 1-based position of the first occurrence of `pattern`, 0 when none;
// an empty text gives 0, an empty pattern in a non-empty text 1.
std::int16_t Find(const Text& text, const Text& pattern);

// `text` without the blanks (20h only) before its first non-blank byte.
Text TrimLeadingBlanks(const Text& text);

// `text` without the blanks (20h only) after its last non-blank byte.
Text TrimTrailingBlanks(const Text& text);

// `count` blanks; raises for count < 0.
Text BlankRun(std::int16_t count);

// `c` with the letters a-z turned into A-Z; every other byte (code page 437
// letters from 80h up included) as it is.
constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// `c` with the letters A-Z turned into a-z; every other byte as it is.
constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with AsciiUpper applied to each byte; the length never changes.
Text AsciiUpper(Text text);

// `text` with AsciiLower applied to each byte; the length never changes.
Text AsciiLower(Text text);

// Fills `field` with the first field.size() bytes of `text`, padded with
// blanks when the text is shorter.
void FixedFieldCopy(std::string_view text, std::span<std::uint8_t> field);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_TEXT_H_
