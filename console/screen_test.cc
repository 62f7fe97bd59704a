#include "console/screen.h"

#include <gtest/gtest.h>

#include "console/screen_text.h"
#include "services/run_time_error.h"
#include "tests/support/screen_rows.h"

namespace quiv {
namespace {

Text Repeat(char c, int n) { return Text(static_cast<std::size_t>(n), c); }

// The fit rule: an item longer than the rest of the row starts on the next
// row, unless the cursor is in column 1, where it wraps; an empty item always
// fits, also on a row just filled (column 81).
TEST(ScreenFitRule, AnItemThatDoesNotFitStartsOnTheNextRow) {
  struct Case {
    const char* what;
    int row, column, length;
    int first_row, first_column;  // where the item's first glyph lands
    int end_row, end_column;      // the cursor after it
  };
  // clang-format off
  const Case cases[] = {
      {"fits",                     5, 53, 20,  5, 53,  5, 73},
      {"fits exactly",             5, 53, 28,  5, 53,  5, 81},
      {"one too long",             5, 53, 29,  6, 1,   6, 30},
      {"does not fit",             5, 53, 30,  6, 1,   6, 31},
      {"longer than a row",        1, 1,  90,  1, 1,   2, 11},
      {"longer, not in column 1",  3, 5,  90,  4, 1,   5, 11},
      {"empty, on a full row",     1, 81, 0,   1, 81,  1, 81},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen;
    if (c.column == 81) {
      screen.Print(Repeat('a', 80));
    } else {
      screen.MoveCursor(c.row, c.column);
    }
    screen.Print(Repeat('x', c.length));
    EXPECT_EQ(std::make_pair(screen.row(), screen.column()),
              std::make_pair(c.end_row, c.end_column));
    // The glyphs lie from the first one on, wrapping at column 80; a row
    // left for the next one keeps nothing of the item.
    int row = c.first_row;
    int column = c.first_column;
    for (int i = 0; i < c.length; ++i, ++column) {
      if (column > Screen::kColumns) {
        ++row;
        column = 1;
      }
      EXPECT_EQ(screen.At(row, column).byte, 'x') << row << "," << column;
    }
    if (c.length > 0 && column <= Screen::kColumns) {
      EXPECT_EQ(screen.At(row, column).byte, ' ') << "after the item";
    }
    if (c.first_row != c.row) {
      EXPECT_EQ(RowTrimmed(screen, c.row), "");
    }
  }
}

TEST(ScreenWritingRule, Column81IsHeldUntilTheNextGlyph) {
  Screen screen;
  screen.PrintLine(Repeat('a', 80));
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 1);

  Screen other;
  other.MoveCursor(3, 79);
  other.Print("bc");  // fits exactly: columns 79 and 80
  EXPECT_EQ(other.row(), 3);
  EXPECT_EQ(other.column(), 81);
  other.PrintLine("");
  EXPECT_EQ(other.row(), 4);
}

TEST(ScreenLineEnd, ScrollsRowsOneToTwentyFourOnly) {
  Screen screen;
  for (int row = 1; row <= 25; ++row) {
    screen.MoveCursor(row, 1);
    screen.Print(Text(1, static_cast<char>('A' + row - 1)));
  }
  screen.MoveCursor(24, 5);
  screen.SetColour(14);
  screen.LineEnd();
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.At(1, 1).byte, 'B');
  EXPECT_EQ(screen.At(23, 1).byte, 'X');
  EXPECT_EQ(screen.At(24, 1).byte, ' ');
  EXPECT_EQ(screen.At(24, 1).foreground, 14);
  EXPECT_EQ(screen.At(25, 1).byte, 'Y');

  screen.MoveCursor(25, 10);
  screen.LineEnd();
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.At(1, 1).byte, 'C');
  EXPECT_EQ(screen.At(25, 1).byte, 'Y');
}

TEST(ScreenControlCodes, TabBellAndLineCodes) {
  Screen screen;
  screen.Print("a\tb");
  EXPECT_EQ(screen.At(1, 9).byte, 'b');
  screen.MoveCursor(1, 8);
  screen.Print("\t");  // at least one blank
  EXPECT_EQ(screen.column(), 9);
  screen.MoveCursor(1, 9);
  screen.Print("\t");
  EXPECT_EQ(screen.column(), 17);

  screen.Print("\a");
  EXPECT_EQ(screen.TakeBells(), 1);
  EXPECT_EQ(screen.TakeBells(), 0);
  EXPECT_EQ(screen.column(), 17);

  screen.MoveCursor(3, 5);
  screen.Print("x\ny\rz");
  EXPECT_EQ(screen.At(3, 5).byte, 'x');
  EXPECT_EQ(screen.At(4, 1).byte, 'y');
  EXPECT_EQ(screen.At(5, 1).byte, 'z');

  screen.Print("\x0b");
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);

  screen.SetColour(14);
  screen.Print("q\x0c");
  EXPECT_EQ(screen.At(1, 1).byte, ' ');
  EXPECT_EQ(screen.At(1, 1).foreground, 14);
  EXPECT_EQ(screen.row(), 1);
}

TEST(ScreenControlCodes, CursorMovesStayInsideTheTextArea) {
  struct Case {
    int row, column;
    char code;
    int want_row, want_column;
  };
  // clang-format off
  const Case cases[] = {
      {5, 10, 28, 5, 11},  {5, 80, 28, 6, 1},   {24, 80, 28, 24, 80}, {25, 80, 28, 25, 80},
      {5, 10, 29, 5, 9},   {5, 1, 29, 4, 80},   {1, 1, 29, 1, 1},     {25, 1, 29, 24, 80},
      {5, 10, 30, 4, 10},  {1, 10, 30, 1, 10},  {25, 3, 30, 24, 3},   {5, 10, 31, 6, 10},
      {24, 10, 31, 24, 10}};
  for (const Case& c : cases) {
    Screen screen;
    screen.MoveCursor(c.row, c.column);
    screen.Print(Text(1, c.code));
    EXPECT_EQ(screen.row(), c.want_row) << c.row << "," << c.column << " code " << int(c.code);
    EXPECT_EQ(screen.column(), c.want_column) << c.row << "," << c.column << " code " << int(c.code);
  }
  // clang-format on
}

// A full row (column 81) inside a record text: a tab wraps first and then
// blanks columns 1-8; from column 80 it writes the one blank that fills the
// row. The cursor codes take column 81 as the row's end.
TEST(ScreenControlCodes, CodesAtTheEndOfAFullRow) {
  struct Case {
    int row, fill;  // the item: `fill` glyphs from column 1 of `row`, then the code
    char code;
    int want_row, want_column;
  };
  // clang-format off
  const Case cases[] = {
      {5, 80, '\t', 6, 9},   {5, 79, '\t', 5, 81},  {24, 80, '\t', 24, 9}, {5, 80, 28, 6, 1},
      {24, 80, 28, 24, 81},  {5, 80, 29, 5, 80},    {5, 80, 30, 4, 81},    {5, 80, 31, 6, 81},
      {24, 80, 31, 24, 81},
  };
  // clang-format on
  for (const Case& c : cases) {
    Screen screen;
    screen.MoveCursor(25, 1);
    screen.Print("row 25");
    screen.MoveCursor(c.row, 1);
    screen.Print(Repeat('a', c.fill) + c.code);
    EXPECT_EQ(screen.row(), c.want_row) << c.row << "/" << c.fill << " code " << int(c.code);
    EXPECT_EQ(screen.column(), c.want_column) << c.row << "/" << c.fill << " code " << int(c.code);
    EXPECT_EQ(RowTrimmed(screen, 25), "row 25");
    if (c.code == '\t' && c.fill == 80) {
      // The blanks went to the next row (after a scroll from row 24).
      EXPECT_EQ(RowTrimmed(screen, c.want_row - 1), Repeat('a', 80));
      EXPECT_EQ(RowTrimmed(screen, c.want_row), "");
    }
    if (c.code == '\t' && c.fill == 79) {
      EXPECT_EQ(RowTrimmed(screen, c.row), Repeat('a', 79));
    }
  }
}

TEST(ScreenControlCodes, InactiveLowBytesAreGlyphs) {
  Screen screen;
  screen.Print(Text{'\x01', '\x1b', '\x08', '\0'});
  EXPECT_EQ(screen.At(1, 1).byte, 0x01);
  EXPECT_EQ(screen.At(1, 2).byte, 0x1b);
  EXPECT_EQ(screen.At(1, 3).byte, 0x08);
  EXPECT_EQ(screen.At(1, 4).byte, 0x00);
  EXPECT_EQ(screen.column(), 5);
}

// Glyphs are taken eight bytes at a time: a control code or an inactive low
// byte at any place of a word, and a last word cut short, still act as they
// do one byte at a time.
TEST(ScreenControlCodes, CodesAtEveryPlaceOfALongItem) {
  for (std::size_t at = 0; at < 19; ++at) {
    for (const char code : {'\r', '\x1b', '\x7f', '\xff'}) {
      Text item = "abcdefghijklmnopqrs";
      item[at] = code;
      Screen screen;
      screen.SetColour(14);
      screen.Print(item);
      SCOPED_TRACE(testing::Message() << "code " << int{code} << " at " << at);
      if (code == '\r') {
        EXPECT_EQ(RowTrimmed(screen, 1), item.substr(0, at));
        EXPECT_EQ(RowTrimmed(screen, 2), item.substr(at + 1));
        EXPECT_EQ(screen.column(), static_cast<int>(item.size() - at));
      } else {
        EXPECT_EQ(RowTrimmed(screen, 1), item);
        EXPECT_EQ(screen.column(), static_cast<int>(item.size()) + 1);
      }
      // Every cell that got a glyph, and only those, has the colour.
      const bool line_end = code == '\r';
      for (int column = 1; column <= 20; ++column) {
        const int row1 = line_end ? static_cast<int>(at) : static_cast<int>(item.size());
        const int row2 = line_end ? static_cast<int>(item.size() - at - 1) : 0;
        EXPECT_EQ(screen.At(1, column).foreground, column <= row1 ? 14 : 7);
        EXPECT_EQ(screen.At(2, column).foreground, column <= row2 ? 14 : 7);
        EXPECT_EQ(screen.At(1, column).background, 0);
      }
    }
  }
}

TEST(ScreenMoveCursor, RangeIsCheckedAndCursorKept) {
  Screen screen;
  screen.MoveCursor(25, 80);
  EXPECT_EQ(screen.row(), 25);
  for (auto [row, column] : {std::pair{26, 1}, {0, 1}, {1, 0}, {1, 81}}) {
    EXPECT_THROW(screen.MoveCursor(row, column), RunTimeError);
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.column(), 80);
  }
}

TEST(ScreenClear, BlanksInTheCurrentColour) {
  Screen screen;
  screen.Print("hello");
  screen.SetColour(14);
  screen.Clear();
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 14, 0}));
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', 14, 0}));
  screen.Print("x");
  EXPECT_EQ(screen.At(1, 1), (Cell{'x', 14, 0}));
}

TEST(ScreenText, FinalScreenAsPlainText) {
  Screen screen;
  screen.PrintLine("QUIV");
  screen.PrintLine(Text{'\xb0', '-', '\xb0', ' ', ' '});
  EXPECT_EQ(ScreenAsText(screen), "QUIV\n\u2591-\u2591\n");
  EXPECT_EQ(ScreenAsText(Screen()), "");
}

// Whether an item holds no active control code, at every place of short
// and long items (a look at whole blocks, the last overlapping), with low
// bytes that are glyphs and high bytes.
TEST(ScreenTest, HoldsGlyphsAloneFindsEveryControlCodeAndOnlyThem) {
  EXPECT_TRUE(Screen::HoldsGlyphsAlone(""));
  for (const std::size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 78u, 80u}) {
    const std::string plain(length, 'a');
    EXPECT_TRUE(Screen::HoldsGlyphsAlone(plain)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (const char code : {'\a', '\t', '\n', '\v', '\f', '\r', '\x1c', '\x1f'}) {
        std::string item = plain;
        item[at] = code;
        EXPECT_FALSE(Screen::HoldsGlyphsAlone(item)) << length << " " << at << " " << int{code};
      }
      for (const char glyph : {'\0', '\x01', '\x08', '\x1b', ' ', '\x80', '\xff'}) {
        std::string item = plain;
        item[at] = glyph;
        EXPECT_TRUE(Screen::HoldsGlyphsAlone(item)) << length << " " << at << " " << int{glyph};
      }
    }
  }
}

}  // namespace
}  // namespace quiv
