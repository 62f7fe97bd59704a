#include "console/console_cell.h"

#include <gtest/gtest.h>

#include "services/code_page.h"

namespace quiv {
namespace {

TEST(ConsoleCellTest, GlyphsAndColoursAsTheConsoleHoldsThem) {
  struct Case {
    Cell cell;
    ConsoleCell expected;
  };
  // clang-format off
  const Case cases[] = {
      {{'A', 7, 0},    {u'A', 0x07}},
      {{' ', 15, 1},   {u' ', 0x1F}},   // bright white on blue
      {{0xB0, 14, 4},  {u'\u2591', 0x4E}},  // light shade, yellow on red
      {{0xDB, 12, 0},  {u'\u2588', 0x0C}},  // full block, bright red
      {{0x00, 7, 0},   {u' ', 0x07}},   // 00h shows as a blank
      {{0x01, 2, 0},   {u'\u263A', 0x02}},  // a control code's own glyph
      {{0xFF, 7, 0},   {u'\u00A0', 0x07}},  // no-break space
      {{'x', 7, 9},    {u'x', 0x17}},   // the background takes 0-7 only
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(ConsoleCellOf(c.cell), c.expected)
        << "byte " << int{c.cell.byte} << " colours " << int{c.cell.foreground} << " on "
        << int{c.cell.background};
  }
}

TEST(ConsoleCellTest, EveryByteIsOneUnitOfItsGlyph) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(char32_t{ConsoleCellOf(Cell{code, 7, 0}).character}, GlyphOf(code)) << byte;
  }
}

}  // namespace
}  // namespace quiv
