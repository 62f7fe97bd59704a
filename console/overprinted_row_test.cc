#include "console/overprinted_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "tests/support/scripted_backend.h"

namespace quiv {
namespace {

// A display that draws only flushed screens, as the plain display does.
class FlushedOnly : public ScriptedBackend {
 public:
  bool ShowsChangesBeforeFlush() const override { return false; }
};

// The texts printed over row 10, each from column 1, on a screen that shows
// text on every row around it.
Screen AfterPrints(Display& display, KeySource& keys, const std::vector<std::string>& texts,
                   bool through_row) {
  Console console(display, keys);
  for (int row = 1; row <= Screen::kRows; ++row) {
    console.MoveCursor(row, 1);
    console.Print(std::string(Screen::kColumns, static_cast<char>('A' + row)));
  }
  console.SetColour(14);
  OverprintedRow overprinted(console, 10);
  for (const std::string& text : texts) {
    if (through_row) {
      overprinted.Print(text);
    } else {
      console.MoveCursor(10, 1);
      console.Print(text);
    }
  }
  overprinted.Settle();
  return console.screen();
}

// On a display that draws flushed screens only, the settled row leaves the
// screen that printing every text leaves: shorter texts after longer ones
// (whose tails stay), equal lengths, empty texts, a text filling the row,
// and control codes (a line feed, a tab, a form feed, a bell, the cursor
// codes) among plain texts, before and after them.
TEST(OverprintedRowTest, SettledRowIsTheScreenOfEveryPrint) {
  const std::string full(Screen::kColumns, 'F');
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"one"},
      {"a long first text", "short", "mid length", ""},
      {"same", "SAME", "last"},
      {full, "after a full row"},
      {"short", full},
      {"before", "line\nfeed", "after it", "x"},
      {"tab\tbed", "form\ffeed then", "rest"},
      {"bell\a", "up\x1e and left\x1d", "plain", "pl"},
      {std::string(Screen::kColumns + 5, 'W'), "wraps first"},
  };
  for (const std::vector<std::string>& texts : cases) {
    ScriptedBackend direct_display;
    const Screen expected = AfterPrints(direct_display, direct_display, texts, false);
    FlushedOnly late_display;
    const Screen got = AfterPrints(late_display, late_display, texts, true);
    std::string shown;
    for (const std::string& text : texts) shown += "[" + text + "]";
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int column = 1; column <= Screen::kColumns; ++column) {
        ASSERT_EQ(got.At(row, column), expected.At(row, column))
            << shown << " at row " << row << ", column " << column;
      }
    }
    EXPECT_EQ(got.row(), expected.row()) << shown;
    EXPECT_EQ(got.column(), expected.column()) << shown;
    EXPECT_EQ(got.foreground(), expected.foreground()) << shown;
    EXPECT_EQ(late_display.bells(), direct_display.bells()) << shown;
  }
}

// Until it is settled, a row on such a display holds back the texts that
// are glyphs alone; on a display that may draw any change, each is printed
// at once.
TEST(OverprintedRowTest, TextsWaitOnlyWhereNoChangeIsDrawnBeforeAFlush) {
  FlushedOnly late_display;
  Console late(late_display, late_display);
  OverprintedRow late_row(late, 10);
  late_row.Print("waits");
  EXPECT_EQ(late.screen().At(10, 1).byte, ' ');
  late_row.Settle();
  EXPECT_EQ(late.screen().At(10, 1).byte, 'w');

  ScriptedBackend direct_display;
  Console direct(direct_display, direct_display);
  OverprintedRow direct_row(direct, 10);
  direct_row.Print("shown");
  EXPECT_EQ(direct.screen().At(10, 1).byte, 's');
}

}  // namespace
}  // namespace quiv
