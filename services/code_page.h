// Code page 437, the character set of every text the program handles, and
// its meeting with UTF-8 on the host: glyphs for the screen, names for the
// file system, and characters typed or given on the command line.
#ifndef QUIVSORT_SERVICES_CODE_PAGE_H_
#define QUIVSORT_SERVICES_CODE_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/text.h"

namespace quiv {

// The Unicode code point of the glyph that shows `byte` on the screen:
// 00h shows as a blank, 01h-1Fh and 7Fh as their graphic glyphs, FFh as a
// no-break space.
char32_t GlyphOf(std::uint8_t byte);

// The code page 437 byte of a Unicode character, or nothing when the code
// page lacks it. ASCII characters, control characters included, map to
// themselves; the graphic glyphs of 01h-1Fh and 7Fh map to those bytes too.
std::optional<std::uint8_t> ByteOf(char32_t code_point);

// Appends the UTF-8 encoding of `code_point` to `out`.
void AppendUtf8(char32_t code_point, std::string& out);

// The screen glyphs of `text` as UTF-8.
std::string GlyphsToUtf8(const Text& text);

// A code page 437 name as a host (UTF-8) name: ASCII unchanged, bytes from
// 80h up as their characters.
std::string NameToUtf8(const Text& name);

// The front of a run of UTF-8 bytes, read by the one set of rules for bad
// input: a character is a lead byte and the continuation bytes its form
// needs, where the second byte's range already rules out overlong forms,
// surrogates and code points above 10FFFFh. Anything else at the front is
// one byte that is not valid UTF-8, and the next byte starts anew.
struct Utf8Front {
  enum Kind {
    kCharacter,   // code_point, taking `length` bytes
    kInvalid,     // the first byte is not valid UTF-8; length is 1
    kIncomplete,  // a valid start of a character that the bytes cut short
  } kind;
  std::size_t length = 0;
  char32_t code_point = 0;
};

// Reads the front of `bytes` (not empty). When `more_may_follow`, a valid
// start of a character cut short by the end of `bytes` is kIncomplete;
// otherwise it is kInvalid.
Utf8Front DecodeUtf8Front(std::string_view bytes, bool more_may_follow);

// UTF-8 host text as code page 437: a character the code page lacks, and
// each byte that is not valid UTF-8, becomes "?".
Text Utf8ToCodePage(std::string_view utf8);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_CODE_PAGE_H_
