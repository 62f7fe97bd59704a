/*
 * Translates between code page 437 bytes and Unicode in both directions. Two constant tables,
 * indexed by byte, give the code points outside plain ASCII, and a third, derived from them at
 * compile time, leads back from code point to byte. Outgoing text goes byte by byte through a
 * table into one shared UTF-8 encoder. Incoming text goes through a decoder that takes one
 * character or one bad byte at a time, then through the reverse lookup. Nothing here changes at
 * run time, so the calls need no order.
 */
#include "services/code_page.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace quiv {

namespace {

// clang-format off
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by byte - 0x80: byte 0x82 is entry 2, U+00E9.
constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
// clang-format on

// Every code point that stands for a byte other than itself, with that
// byte, in ascending order of code points: found by a binary search, with
// nothing to build at run time.
struct ReverseEntry {
  char32_t code_point;
  std::uint8_t byte;
};
// 31 low glyphs (byte 0 is left out), one for 0x7F and 128 high ones make 160, which must equal
// the number of entries the initializer writes.
constexpr std::size_t kReverseEntries = kLowGlyphs.size() - 1 + 1 + kHighGlyphs.size();
constexpr std::array<ReverseEntry, kReverseEntries> kReverseTable = [] {
  std::array<ReverseEntry, kReverseEntries> table{};
  std::size_t next = 0;
  // Byte 0 shows as U+0020, which belongs to byte 0x20, so it gets no way back.
  for (std::size_t byte = 1; byte < kLowGlyphs.size(); ++byte) {
    table[next++] = {kLowGlyphs[byte], static_cast<std::uint8_t>(byte)};
  }
  table[next++] = {0x2302, 0x7F};
  for (std::size_t byte = 0x80; byte <= 0xFF; ++byte) {
    table[next++] = {kHighGlyphs[byte - 0x80], static_cast<std::uint8_t>(byte)};
  }
  std::sort(table.begin(), table.end(), [](const ReverseEntry& a, const ReverseEntry& b) {
    return a.code_point < b.code_point;
  });
  return table;
}();
// Equal code points are neighbours only because the table is sorted. A duplicate would make the
// byte that ByteOf returns ambiguous, so it stops the build.
static_assert(std::adjacent_find(kReverseTable.begin(), kReverseTable.end(),
                                 [](const ReverseEntry& a, const ReverseEntry& b) {
                                   return a.code_point == b.code_point;
                                 }) == kReverseTable.end(),
              "a code point stands for one byte");

}  // namespace

char32_t GlyphOf(std::uint8_t byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return 0x2302;
  return kHighGlyphs[byte - 0x80];
}

// ASCII never reaches the table, so U+0001 and U+263A both give byte 1. Otherwise the search stops
// at the first entry not below the wanted one: U+2303 lands on U+2310, differs, and gives nothing.
std::optional<std::uint8_t> ByteOf(char32_t code_point) {
  if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
  const auto found = std::lower_bound(
      kReverseTable.begin(), kReverseTable.end(), code_point,
      [](const ReverseEntry& entry, char32_t wanted) { return entry.code_point < wanted; });
  // Anything above U+266B, the largest entry, ends at end(), which must be ruled out before the
  // entry is read.
  if (found == kReverseTable.end() || found->code_point != code_point) return std::nullopt;
  return found->byte;
}

// The lead byte carries the top bits and each later byte six more: U+2591 becomes E2 96 91.
void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string GlyphsToUtf8(const Text& text) {
  std::string out;
  // The tables hold no code point above 0xFFFF, so three bytes per glyph is enough.
  out.reserve(text.size() * 3);
  for (const char glyph : text) AppendUtf8(GlyphOf(static_cast<std::uint8_t>(glyph)), out);
  return out;
}

std::string NameToUtf8(const Text& name) {
  std::string out;
  out.reserve(name.size() * 2);
  // Unlike GlyphsToUtf8, this leaves bytes 01h-1Fh and 7Fh as control characters instead of
  // turning them into their graphic glyphs.
  for (const char letter : name) {
    const auto byte = static_cast<unsigned char>(letter);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
    } else {
      AppendUtf8(kHighGlyphs[byte - 0x80], out);
    }
  }
  return out;
}

Utf8Front DecodeUtf8Front(std::string_view bytes, bool more_may_follow) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Utf8Front::kCharacter, 1, lead};
  std::size_t length;
  char32_t code_point;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    // With these bounds E0 starts at U+0800, ED stops at U+D7FF, F0 starts at U+10000 and F4 stops
    // at U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Utf8Front::kInvalid, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Running out is noticed only after the earlier bytes have passed, so E0 80 is invalid even
    // when more may follow.
    if (i >= bytes.size()) {
      // An incomplete result keeps length 0: the caller has nothing to skip and must keep the
      // bytes until more arrive.
      return more_may_follow ? Utf8Front{Utf8Front::kIncomplete}
                             : Utf8Front{Utf8Front::kInvalid, 1};
    }
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) {
      // Only the lead is given up. In E2 96 X, the 96 is then read as a bad byte of its own, and X
      // survives.
      return {Utf8Front::kInvalid, 1};
    }
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  return {Utf8Front::kCharacter, length, code_point};
}

Text Utf8ToCodePage(std::string_view utf8) {
  Text out;
  while (!utf8.empty()) {
    // Passing false rules out kIncomplete and its length of 0, so each round removes at least one
    // byte and the loop ends.
    const Utf8Front front = DecodeUtf8Front(utf8, false);
    std::optional<std::uint8_t> byte;
    if (front.kind == Utf8Front::kCharacter) byte = ByteOf(front.code_point);
    out.push_back(byte ? static_cast<char>(*byte) : '?');
    utf8.remove_prefix(front.length);
  }
  return out;
}

}  // namespace quiv
