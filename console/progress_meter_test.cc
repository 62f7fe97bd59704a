/*
 * Checks the meter functions by the cells, colours and cursor they leave on a console's screen.
 * Each test starts from the fixture's cleared console. Where several cases run, or a clean screen
 * is needed midway, a further console is built on the same backend, so cells filled earlier cannot
 * count again.
 */
#include "console/progress_meter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/console.h"
#include "services/run_time_error.h"
#include "tests/support/scripted_backend.h"

namespace quiv {
namespace {

// Unsigned on purpose: where char is signed, '\xF9' is negative and would not compare equal to
// 0xF9.
constexpr std::uint8_t kEmpty = 0xF9;
constexpr std::uint8_t kFilled = 0xFE;

class ProgressMeterTest : public testing::Test {
 protected:
  ProgressMeterTest() : console_(backend_, backend_) { console_.ClearScreen(); }

  Cell At(int row, int column) const { return console_.screen().At(row, column); }

  // The number of filled cells from column 43 on row `row`, stopping at the
  // first cell that is not filled.
  int FilledRun(int row) const {
    // The column is tested before the cell is read, so a run that reaches column 80 ends at 38
    // without asking for column 81.
    int n = 0;
    while (kMeterColumn + n <= Screen::kColumns && At(row, kMeterColumn + n).byte == kFilled) ++n;
    return n;
  }

  // Declared before console_, so it is constructed before the console takes it and destroyed after
  // it.
  ScriptedBackend backend_;
  Console console_;
};

// The empty meter: ten bullets in white from column 43 of its row, wherever
// the cursor stood before, and the cursor right of them.
TEST_F(ProgressMeterTest, EmptyMeterIsTenBulletsInWhite) {
  struct Case {
    int row;
    int from_row, from_column;
  };
  for (const Case& c : {Case{5, 1, 1}, Case{9, 20, 70}}) {
    SCOPED_TRACE(c.row);
    Console console(backend_, backend_);
    console.ClearScreen();
    console.MoveCursor(c.from_row, c.from_column);
    DrawEmptyMeter(console, c.row, kMeterColumn);
    const Screen& screen = console.screen();
    for (int column = 43; column <= 52; ++column) {
      EXPECT_EQ(screen.At(c.row, column).byte, kEmpty) << column;
      EXPECT_EQ(screen.At(c.row, column).foreground, 15) << column;
    }
    EXPECT_EQ(screen.At(c.row, 42).byte, ' ');
    EXPECT_EQ(screen.At(c.row, 53).byte, ' ');
    if (c.from_row != c.row) {
      EXPECT_EQ(screen.At(c.from_row, c.from_column).byte, ' ');
    }
    EXPECT_EQ(std::make_pair(screen.row(), screen.column()), std::make_pair(c.row, 53));
    EXPECT_EQ(screen.foreground(), 15);
  }
}

TEST_F(ProgressMeterTest, ProgressZeroDrawsNothingButSetsYellow) {
  DrawEmptyMeter(console_, 5, kMeterColumn);
  UpdateMeter(console_, 5, kMeterColumn, 0, 10);
  EXPECT_EQ(FilledRun(5), 0);
  // Setting the colour does not repaint cells already drawn; only the console's current colour is
  // yellow.
  EXPECT_EQ(At(5, 43).foreground, 15);
  EXPECT_EQ(console_.screen().foreground(), 14);
  // With no cell to draw the cursor is not moved, so it stays where DrawEmptyMeter left it.
  EXPECT_EQ(console_.screen().column(), 53);
}

TEST_F(ProgressMeterTest, FilledCellsAreNeverTakenBack) {
  DrawEmptyMeter(console_, 5, kMeterColumn);
  UpdateMeter(console_, 5, kMeterColumn, 5, 10);
  EXPECT_EQ(FilledRun(5), 5);
  for (int column = 43; column <= 47; ++column) EXPECT_EQ(At(5, column).foreground, 14);
  EXPECT_EQ(At(5, 48).byte, kEmpty);
  EXPECT_EQ(At(5, 48).foreground, 15);
  EXPECT_EQ(console_.screen().column(), 48);

  // Now 3 * 10 / 10 = 3: columns 43 to 45 are drawn again, while 46 and 47 stay filled from the
  // update before.
  UpdateMeter(console_, 5, kMeterColumn, 3, 10);
  EXPECT_EQ(FilledRun(5), 5);
  EXPECT_EQ(At(5, 48).byte, kEmpty);
  EXPECT_EQ(console_.screen().column(), 46);  // right of the last cell drawn
}

// The floor is taken after the division: 19 of 20 is 9.5 and fills 9, 100 of 1001 is just under 1
// and fills none. Two negative values give a positive count, one alone a negative count that draws
// nothing.
TEST_F(ProgressMeterTest, FilledCountIsTheFloorOfTenthsOfTotal) {
  const struct {
    float progress;
    float total;
    int filled;
    // clang-format off
  } cases[] = {
      {1, 10, 1},     {9, 10, 9},      {10, 10, 10},   {21, 20, 10},  {19, 20, 9},
      {1002, 1001, 10}, {100, 1001, 0}, {101, 1001, 1}, {2.5f, 5, 5},  {0.5f, 10, 0},
      {-3, 10, 0},    {3, -10, 0},     {-3, -10, 3},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.progress << " of " << c.total);
    Console console(backend_, backend_);
    console.ClearScreen();
    UpdateMeter(console, 5, kMeterColumn, c.progress, c.total);
    // Needs no column limit: no case fills more than ten cells, and the cleared cell after them
    // ends the loop.
    int n = 0;
    while (console.screen().At(5, kMeterColumn + n).byte == kFilled) ++n;
    EXPECT_EQ(n, c.filled);
    EXPECT_EQ(console.screen().foreground(), 14);
  }
}

TEST_F(ProgressMeterTest, ProductIsNotRoundedToASingle) {
  // Just below 1.7: ten times it is just below 17, so no cell is filled; a
  // product rounded to a single would give exactly 17 and one cell.
  UpdateMeter(console_, 5, kMeterColumn, std::nextafter(1.7f, 0.0f), 17);
  EXPECT_EQ(FilledRun(5), 0);
  // The single nearest 1.7 lies slightly above it, so ten times it passes 17 and the floor is 1.
  UpdateMeter(console_, 5, kMeterColumn, 1.7f, 17);
  EXPECT_EQ(FilledRun(5), 1);
}

TEST_F(ProgressMeterTest, ProgressAboveTotalGoesBeyondTheTenthCell) {
  DrawEmptyMeter(console_, 5, kMeterColumn);
  UpdateMeter(console_, 5, kMeterColumn, 11, 10);
  EXPECT_EQ(FilledRun(5), 11);
  EXPECT_EQ(At(5, 53).byte, kFilled);
  EXPECT_EQ(At(5, 53).foreground, 14);
  EXPECT_EQ(At(5, 54).byte, ' ');
  EXPECT_EQ(console_.screen().column(), 54);

  // Ten cells end at column 52, so the eleventh, at 53, is left from the update before and the
  // cursor stops on it.
  UpdateMeter(console_, 5, kMeterColumn, 10, 10);
  EXPECT_EQ(FilledRun(5), 11);
  EXPECT_EQ(console_.screen().column(), 53);
}

TEST_F(ProgressMeterTest, TotalZeroRaisesAfterSettingYellow) {
  DrawEmptyMeter(console_, 5, kMeterColumn);
  // A colour other than yellow, so the 14 found below can only come from UpdateMeter.
  console_.SetColour(7);
  EXPECT_THROW(UpdateMeter(console_, 5, kMeterColumn, 5, 0), RunTimeError);
  // Zero progress is no exception: the total is checked before any count is worked out.
  EXPECT_THROW(UpdateMeter(console_, 5, kMeterColumn, 0, 0), RunTimeError);
  EXPECT_EQ(console_.screen().foreground(), 14);
  EXPECT_EQ(FilledRun(5), 0);
  EXPECT_EQ(console_.screen().column(), 53);
}

TEST_F(ProgressMeterTest, CellBeyondColumn80Raises) {
  // 38 cells take columns 43 to 80 exactly.
  UpdateMeter(console_, 5, kMeterColumn, 38, 10);
  EXPECT_EQ(FilledRun(5), 38);
  // Printing in column 80 leaves the cursor at 81 on the same row, a place that MoveCursor itself
  // refuses.
  EXPECT_EQ(console_.screen().column(), 81);

  // The 39th would need column 81: the first 38 are drawn, then it raises.
  Console console(backend_, backend_);
  console.ClearScreen();
  EXPECT_THROW(UpdateMeter(console, 9, kMeterColumn, 39, 10), RunTimeError);
  EXPECT_EQ(console.screen().At(9, 80).byte, kFilled);
  EXPECT_EQ(console.screen().At(10, 1).byte, ' ');
  // The count of about 1e31 stays a long double and is never converted to int; the loop ends when
  // the move for the 39th cell raises.
  EXPECT_THROW(UpdateMeter(console, 9, kMeterColumn, 1e30f, 1), RunTimeError);
}

}  // namespace
}  // namespace quiv
