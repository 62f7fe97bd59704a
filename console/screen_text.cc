/*
 * Turns the screen's cells back into UTF-8 text without changing the screen. Rows are cut and
 * trimmed as code page 437 bytes and converted last, so that one byte stays one column until then.
 */
#include "console/screen_text.h"

#include <algorithm>
#include <cstddef>

#include "services/code_page.h"

namespace quiv {

namespace {

// Byte 0 can be printed as a glyph, yet it counts as blank here, so a row of zeros trims to
// nothing.
bool IsBlank(unsigned char byte) { return byte == ' ' || byte == 0; }

// The 80 code page 437 bytes of row 1-25.
Text RowBytes(const Screen& screen, int row) {
  Text bytes(Screen::kColumns, ' ');
  for (int column = 1; column <= Screen::kColumns; ++column) {
    bytes[static_cast<std::size_t>(column - 1)] = static_cast<char>(screen.At(row, column).byte);
  }
  return bytes;
}

// Row 1-25 as its bytes with trailing blanks removed.
Text RowTrimmed(const Screen& screen, int row) {
  Text bytes = RowBytes(screen, row);
  while (!bytes.empty() && IsBlank(static_cast<unsigned char>(bytes.back()))) bytes.pop_back();
  return bytes;
}

}  // namespace

int LastShownRow(const Screen& screen) {
  int last = 0;
  for (int row = 1; row <= Screen::kRows; ++row) {
    // No early exit: with text in rows 1 and 5 alone, the result is 5.
    if (!RowTrimmed(screen, row).empty()) last = row;
  }
  return last;
}

std::string QuestionText(const Screen& screen) {
  const int row = screen.row();
  // Column 81, a full row, gives 80 cells; column 1 gives none, which leads to the rows above.
  const int before_cursor = std::min(screen.column() - 1, Screen::kColumns);
  Text asked = RowBytes(screen, row).substr(0, static_cast<std::size_t>(before_cursor));
  for (const char byte : asked) {
    if (!IsBlank(static_cast<unsigned char>(byte))) return GlyphsToUtf8(asked);
  }
  for (int above = row - 1; above >= 1; --above) {
    const Text shown = RowTrimmed(screen, above);
    if (!shown.empty()) return GlyphsToUtf8(shown) + "\n";
  }
  return std::string();
}

std::string ScreenAsText(const Screen& screen) {
  const int last = LastShownRow(screen);
  std::string out;
  for (int row = 1; row <= last; ++row) {
    out += GlyphsToUtf8(RowTrimmed(screen, row));
    out.push_back('\n');
  }
  return out;
}

}  // namespace quiv
