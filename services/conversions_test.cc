/*
 * Checks each conversion at the values where its result changes: exact ties, the last value inside
 * a range and the first one outside it. Input that has no result in the destination type, a NaN or
 * a zero divisor among them, must raise a RunTimeError instead of returning a number. The tests
 * share no state; only the amount test carries a result from one call into the next.
 */
#include "services/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "services/run_time_error.h"

namespace quiv {
namespace {

// A tie goes to the even neighbour, so 102.5 gives 102 but 103.5 gives 104. The two computed cases
// make the same ties: 10 / 4 + 100 is 102.5 and 14 / 4 + 100 is 103.5.
TEST(ConversionsTest, IntegersRoundHalfToEven) {
  const struct {
    long double value;
    std::int32_t rounded;
    // clang-format off
  } cases[] = {
      {2.5L, 2},      {3.5L, 4},        {-2.5L, -2},      {-3.5L, -4},     {0.5L, 0},
      {-0.5L, 0},     {1.5L, 2},        {102.5L, 102},    {103.5L, 104},   {2.4999L, 2},
      {2.5001L, 3},   {-0.4L, 0},       {-0.6L, -1},      {32767.4L, 32767},
      {10.0L / 4 + 100, 102},           {14.0L / 4 + 100, 104},
      {0.49999999999999999995L, 0},     {-32768.5L, -32768},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(ToInt32(c.value), c.rounded) << static_cast<double>(c.value);
  }
}

TEST(ConversionsTest, IntegerRangeErrors) {
  EXPECT_EQ(ToInt32(2147483647.4L), 2147483647);
  // The range is judged after rounding: this tie goes to the even -2147483648, which fits, while
  // 2147483647.5 goes to the even 2147483648, which does not.
  EXPECT_EQ(ToInt32(-2147483648.5L), std::numeric_limits<std::int32_t>::min());
  EXPECT_THROW(ToInt32(2147483647.5L), RunTimeError);
  EXPECT_THROW(ToInt32(-2147483649.0L), RunTimeError);
  EXPECT_THROW(ToInt32(1e30L), RunTimeError);
  EXPECT_THROW(ToInt32(std::numeric_limits<long double>::infinity()), RunTimeError);
  EXPECT_THROW(ToInt32(std::numeric_limits<long double>::quiet_NaN()), RunTimeError);
}

TEST(ConversionsTest, ToSingleRoundsAndRaisesBeyondTheRange) {
  EXPECT_EQ(ToSingle(0.1L), 0.1f);
  EXPECT_EQ(ToSingle(16777217.0L), 16777216.0f);  // tie to even
  // Above 2^24 singles lie 2 apart, so this is a tie between 16777218 and 16777220; the latter has
  // the even significand.
  EXPECT_EQ(ToSingle(16777219.0L), 16777220.0f);
  EXPECT_EQ(ToSingle(1e-50L), 0.0f);
  // The smallest single above 0 is 2^-149, about 1.4e-45, and 1e-45 is nearer to it than to 0.
  EXPECT_EQ(ToSingle(1e-45L), std::numeric_limits<float>::denorm_min());
  const long double largest = std::numeric_limits<float>::max();
  const long double halfway = std::ldexp(1.0L, 128) - std::ldexp(1.0L, 103);
  EXPECT_EQ(ToSingle(largest), std::numeric_limits<float>::max());
  EXPECT_EQ(ToSingle(-largest), -std::numeric_limits<float>::max());
  EXPECT_EQ(ToSingle(std::nextafter(halfway, 0.0L)), std::numeric_limits<float>::max());
  EXPECT_THROW(ToSingle(halfway), RunTimeError);
  EXPECT_THROW(ToSingle(-halfway), RunTimeError);
  EXPECT_THROW(ToSingle(9e99L), RunTimeError);
  EXPECT_THROW(ToSingle(std::numeric_limits<long double>::quiet_NaN()), RunTimeError);
}

TEST(ConversionsTest, FloorAndWiden) {
  EXPECT_EQ(Floor(9.99L), 9.0L);
  EXPECT_EQ(Floor(10.0L), 10.0L);
  // Down, not toward zero.
  EXPECT_EQ(Floor(-0.5L), -1.0L);
  EXPECT_EQ(Widen(2147483647), 2147483647.0L);
  EXPECT_EQ(Widen(std::numeric_limits<std::int32_t>::min()), -2147483648.0L);
}

TEST(ConversionsTest, IntegerQuotientTruncatesTowardZero) {
  EXPECT_EQ(IntegerQuotient(879, 80), 10);
  EXPECT_EQ(IntegerQuotient(800, 80), 10);
  EXPECT_EQ(IntegerQuotient(7, 2), 3);
  EXPECT_EQ(IntegerQuotient(-7, 2), -3);
  EXPECT_EQ(IntegerQuotient(7, -2), -3);
  EXPECT_EQ(IntegerQuotient(-7, -2), 3);
  EXPECT_THROW(IntegerQuotient(7, 0), RunTimeError);
  // The quotient would be 2^31, one more than the largest 32-bit integer.
  EXPECT_THROW(IntegerQuotient(std::numeric_limits<std::int32_t>::min(), -1), RunTimeError);
}

TEST(ConversionsTest, CompareIntegers) {
  EXPECT_EQ(CompareIntegers(-1, 0), -1);
  EXPECT_EQ(CompareIntegers(800, 799), 1);
  EXPECT_EQ(CompareIntegers(5, 5), 0);
  // Comparing by the sign of a - b would overflow here.
  EXPECT_EQ(CompareIntegers(std::numeric_limits<std::int32_t>::min(), 1), -1);
}

TEST(ConversionsTest, AmountSumRoundsEachAddition) {
  const FieldPlace here{21, "amount", 15, 9};
  std::int32_t sum = AddToAmountSum(0, 12.5, here);
  EXPECT_EQ(sum, 12);
  // 12 + 12.5 is 24.5, a tie that goes to 24; rounding the total only once would give 25.
  sum = AddToAmountSum(sum, 12.5, here);
  EXPECT_EQ(sum, 24);
  EXPECT_EQ(AddToAmountSum(0, 0.5, here), 0);
  EXPECT_EQ(AddToAmountSum(0, 1.5, here), 2);
  EXPECT_EQ(AddToAmountSum(10, -2.5, here), 8);
  EXPECT_EQ(AddToAmountSum(2147483600, 47.0, here), 2147483647);
  try {
    AddToAmountSum(2147483600, 48.0, here);
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& error) {
    // The columns come from the place: start 15 and width 9 end at 15 + 9 - 1 = 23.
    EXPECT_STREQ(error.what(),
                 "record 21, amount (columns 15-23): the amounts of its records add up beyond the "
                 "32-bit integer range");
  }
  EXPECT_THROW(AddToAmountSum(0, -2147483649.0, here), RunTimeError);
  EXPECT_THROW(AddToAmountSum(0, 1e300, here), RunTimeError);
  // The sum is first rounded to a 64-bit significand: 2^30 + 0.5 + 2^-53
  // becomes 2^30 + 0.5, which then goes to the even 2^30.
  EXPECT_EQ(AddToAmountSum(1 << 30, 0.5 + std::ldexp(1.0, -53), here), 1 << 30);
}

}  // namespace
}  // namespace quiv
