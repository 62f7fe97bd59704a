/*
 * Builds control headers and compares them by column, then reads carried values back out of header
 * texts. The cases cover the layout, the widest values that fit each field, those that raise, and
 * the round trip of a carried value from one header to the next. Size assertions come before most
 * column checks, because a shorter text would make the slicing throw.
 */
#include "catalog/control_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "services/conversions.h"
#include "services/run_time_error.h"

namespace quiv {
namespace {

// Mark and note are spelled out here instead of taken from the library's constants, so an
// accidental change to those constants fails these tests.
const Text kMark = "\xB0\xB0\xB0";
const Text kNote = "<-----QUIV Control Header - Reference only..";

// Columns `first` to `last` (1-based, inclusive) of `text`.
Text Columns(const Text& text, int first, int last) {
  // Columns 4 to 8 become offset 3 and length 5. A `first` more than one past the end makes substr
  // throw std::out_of_range.
  return text.substr(static_cast<std::size_t>(first - 1),
                     static_cast<std::size_t>(last - first + 1));
}

// The number text of 101 starts with a blank in the sign's place, so its digits stand in columns
// 5-7. The amount total is trimmed and starts right at column 18.
TEST(ControlHeader, ExampleColumnByColumn) {
  const Text header = BuildControlHeader(101, 0, 123456, 12, " ");
  ASSERT_EQ(header.size(), 78u);
  EXPECT_EQ(Columns(header, 1, 3), kMark);
  EXPECT_EQ(Columns(header, 4, 8), " 101 ");
  EXPECT_EQ(Columns(header, 9, 9), " ");
  EXPECT_EQ(Columns(header, 10, 14), " 0   ");
  EXPECT_EQ(Columns(header, 15, 17), "   ");
  EXPECT_EQ(Columns(header, 18, 23), "123456");
  EXPECT_EQ(Columns(header, 24, 29), "      ");
  EXPECT_EQ(Columns(header, 30, 31), "12");
  EXPECT_EQ(Columns(header, 32, 32), " ");
  EXPECT_EQ(Columns(header, 33, 76), kNote);
  EXPECT_EQ(Columns(header, 77, 78), "  ");
}

// The pieces add up to 78: 3 + 5 + 1 + 5 + 3 + 1 + 10 + 4 + 44 + 2. The lone "0" is the trimmed
// amount total, and the ten blanks after it fill its field to column 28.
TEST(ControlHeader, PlaceholderBytes) {
  const Text expected =
      kMark + " 0   " + " " + " 0   " + "   " + "0" + Text(10, ' ') + " 0  " + kNote + "  ";
  ASSERT_EQ(expected.size(), 78u);
  EXPECT_EQ(PlaceholderHeader(), expected);
}

TEST(ControlHeader, SeparatorGoesIntoColumn16) {
  const Text header = BuildControlHeader(11, 0, 0, 0, "*");
  EXPECT_EQ(Columns(header, 15, 17), " * ");
  EXPECT_EQ(header.size(), 78u);
}

// The smallest 32-bit value needs 11 characters and so fills columns 18-28 exactly. The check of
// columns 29-32 shows that even this amount leaves the carried value intact.
TEST(ControlHeader, AmountTotalFromColumn18WithoutBlanks) {
  const struct {
    std::int32_t amount;
    Text columns_18_to_28;
  } cases[] = {
      {-7, "-7         "},
      {0, "0          "},
      {123456, "123456     "},
      {std::numeric_limits<std::int32_t>::max(), "2147483647 "},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    const Text header = BuildControlHeader(101, 0, c.amount, 12, " ");
    ASSERT_EQ(header.size(), 78u);
    EXPECT_EQ(Columns(header, 18, 28), c.columns_18_to_28);
    EXPECT_EQ(Columns(header, 29, 32), " 12 ");
  }
}

// The sign's place counts towards the width: 9999 and -9999 both take all 5 columns. A fraction
// below 1 has no leading zero, so -0.5 becomes "-.5" and leaves one blank of 4.
TEST(ControlHeader, FieldsThatFit) {
  const struct {
    float record_count;
    float carried;
    Text columns_4_to_8;
    Text columns_29_to_32;
  } cases[] = {
      {9999, 999, " 9999", " 999"}, {-9999, -999, "-9999", "-999"}, {12.5f, 0.5f, " 12.5", " .5 "},
      {1, 1.5f, " 1   ", " 1.5"},   {0, -0.5f, " 0   ", "-.5 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.record_count << " / " << c.carried);
    const Text header = BuildControlHeader(c.record_count, 0, 0, c.carried, " ");
    ASSERT_EQ(header.size(), 78u);
    EXPECT_EQ(Columns(header, 4, 8), c.columns_4_to_8);
    EXPECT_EQ(Columns(header, 29, 32), c.columns_29_to_32);
    EXPECT_EQ(Columns(header, 33, 76), kNote);
  }
}

// 12.5 fits a count but not the carried value: with its leading blank it is 5 characters long.
// 123.5 needs 6 and so overflows even a count.
TEST(ControlHeader, FieldsThatDoNotFitRaise) {
  // Record count and second count: 5 columns.
  for (float count : {10000.0f, -10000.0f, 123.5f, 1e7f}) {
    SCOPED_TRACE(count);
    EXPECT_THROW(BuildControlHeader(count, 0, 0, 0, " "), RunTimeError);
    EXPECT_THROW(BuildControlHeader(1, count, 0, 0, " "), RunTimeError);
  }
  // Carried value: 4 columns.
  for (float carried : {1000.0f, -1000.0f, 12.5f, 1.25f, 0.125f}) {
    SCOPED_TRACE(carried);
    EXPECT_THROW(BuildControlHeader(101, 0, 0, carried, " "), RunTimeError);
  }
}

TEST(ControlHeader, CarriedValueReadFromColumns29To32) {
  const Text found = BuildControlHeader(101, 0, 123456, 12, " ");
  EXPECT_EQ(ReadCarriedValue(found), 12.0);
  EXPECT_EQ(ReadCarriedValue(PlaceholderHeader()), 0.0);
  EXPECT_EQ(ReadCarriedValue("short"), 0.0);
  EXPECT_EQ(ReadCarriedValue(""), 0.0);

  // Only the four columns count: the 5 in column 33 is not part of it.
  const Text header = Text(28, 'x') + "  7.5";
  // Columns 29-32 hold "  7.", which reads as 7.
  EXPECT_EQ(ReadCarriedValue(header), 7.0);

  // Carried over into the rebuilt header unchanged.
  const float carried = ToSingle(ReadCarriedValue(found));
  EXPECT_EQ(Columns(BuildControlHeader(50, 0, 0, carried, " "), 29, 32), " 12 ");
}

// The two values fail at different steps: 1000 passes ToSingle and raises while the header is
// built, 9E99 raises in ToSingle already.
TEST(ControlHeader, CarriedValuesThatEndTheRewrite) {
  // 1000 reads fine but does not fit the 4-column field.
  const Text thousand = Text(28, ' ') + "1000" + kNote;
  const float carried = ToSingle(ReadCarriedValue(thousand));
  EXPECT_EQ(carried, 1000.0f);
  EXPECT_THROW(BuildControlHeader(101, 0, 0, carried, " "), RunTimeError);

  // 9E99 reads as a double but cannot be stored into a single.
  const Text huge = Text(28, ' ') + "9E99";
  EXPECT_EQ(ReadCarriedValue(huge), 9e99);
  EXPECT_THROW(ToSingle(ReadCarriedValue(huge)), RunTimeError);
}

}  // namespace
}  // namespace quiv
