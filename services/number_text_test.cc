/*
 * Compares number texts with literal expected strings, table by table: singles, singles given by
 * their bits, 32-bit integers, the printed form and fixed-width fields. The field tests pass
 * NumberText's result on to FieldText, so they depend on both. Every expected text begins with its
 * sign position, a blank or a minus, and that position counts towards a field's width.
 */
#include "services/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "services/run_time_error.h"

namespace quiv {
namespace {

// Names one exact single, so a case can sit a single step from its neighbour without relying on
// how a decimal literal rounds.
float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

struct SingleCase {
  float value;
  const char* text;
};

TEST(NumberTextTest, SinglesInPlainAndExponentForm) {
  // Plain form needs at most 7 places on either side of the point. 0.0000001 has one digit after
  // six zeros, 7 places, and stays plain; 0.00000015 needs 8 and becomes 1.5E-07, as does
  // 0.00012345 with three zeros and five digits. Whole values below 1E+07 are shown as their
  // digits, without rounding.
  const SingleCase cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {7.0f, " 7"},
      {123.0f, " 123"},
      {-5.0f, "-5"},
      {4501.0f, " 4501"},
      {1000000.0f, " 1000000"},
      {9999999.0f, " 9999999"},
      {-9999999.0f, "-9999999"},
      {1234567.0f, " 1234567"},
      {1234567.5f, " 1234568"},  // not whole: rounded to seven digits
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {12345665.0f, " 1.234567E+07"},  // an 8th digit of 5 rounds up
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {1.5f, " 1.5"},
      {123.456f, " 123.456"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {0.01f, " .01"},  // 0.0099999998 carries up to 1
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {0.00012345f, " 1.2345E-04"},
      {0.00000001f, " 1E-08"},
      {15000000000.0f, " 1.5E+10"},
      {-12.25f, "-12.25"},
      {-1.0e20f, "-1E+20"},
  };
  for (const SingleCase& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "value " << c.value;
  }
}

// Singles next to powers of ten, where the 8th digit decides between nine
// nines and a carry to the next power, and the extremes of the range.
TEST(NumberTextTest, DelicateRounding) {
  // The form is chosen after rounding, so a carry can change it. 9.9999997e-6 has 7 as its 8th
  // digit; the carry runs through all the nines and leaves a single 1, which fits plain form as
  // .00001. Its lower neighbour 0x3727c5ab does not carry, keeps seven nines and stays in exponent
  // form.
  const struct {
    std::uint32_t bits;
    const char* text;
  } cases[] = {
      {0x3f7fffff, " .9999999"},      // 0.99999994
      {0x3f800001, " 1"},             // 1.0000001
      {0x411fffff, " 9.999999"},      // 9.999999046
      {0x47c34fff, " 99999.99"},      // 99999.9921875
      {0x497423ff, " 999999.9"},      // 999999.9375
      {0x4b189681, " 1E+07"},         // 10000001
      {0x4cbebc1f, " 9.999999E+07"},  // 99999992
      {0x4cbebc21, " 1E+08"},         // 100000008
      {0x501502f8, " 9.999999E+09"},  // 9999998976
      {0x7e967699, " 1E+38"},         // 9.99999968e37 carries out of 9999999
      {0x3dcccccc, " 9.999999E-02"},  // 0.099999994: 8th digit 4
      {0x3dcccccd, " .1"},
      {0x3c23d709, " 9.999999E-03"},
      {0x3c23d70b, " .01"},
      {0x3727c5ab, " 9.999999E-06"},
      {0x3727c5ac, " .00001"},  // 9.9999997e-6 carries into plain form
      {0x33d6bf94, " 9.999999E-08"},
      {0x33d6bf95, " .0000001"},
      {0x322bcc77, " 1E-08"},         // 9.9999999e-9
      {0x33800000, " 5.960464E-08"},  // 2^-24: 17 digits, an exact tie at the 16th
      {0x00000001, " 1.401298E-45"},  // the smallest subnormal
      {0x00000002, " 2.802597E-45"},
      {0x007fffff, " 1.175494E-38"},  // the largest subnormal
      {0x7f7fffff, " 3.402823E+38"},  // the largest single
      {0xff7fffff, "-3.402823E+38"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(FromBits(c.bits)), c.text) << std::hex << "bits " << c.bits;
  }
}

TEST(NumberTextTest, Integers) {
  // The smallest value has no positive counterpart in 32 bits, so it checks that the sign is
  // removed in a wider type. The largest needs the integer overload: a single would show
  // 2.147484E+09.
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {
      {0, " 0"},
      {7, " 7"},
      {-5, "-5"},
      {-7, "-7"},
      {123456, " 123456"},
      {2147483647, " 2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text);
}

TEST(NumberTextTest, PrintedNumberAddsOneBlank) {
  EXPECT_EQ(PrintedNumber(1001.0f), " 1001 ");
  EXPECT_EQ(PrintedNumber(0.0f), " 0 ");
  EXPECT_EQ(PrintedNumber(-2.5f), "-2.5 ");
}

// With the sign position counted, width 5 holds four digits, or three and a point. " 7" is two
// characters and gets three blanks; a text that fills the width gets none.
TEST(NumberTextTest, FieldTextsThatFit) {
  const struct {
    float value;
    int width;
    const char* text;
    // clang-format off
  } cases[] = {
      {9999.0f, 5, " 9999"}, {-9999.0f, 5, "-9999"}, {12.5f, 5, " 12.5"},
      {1.25f, 5, " 1.25"},   {-1.25f, 5, "-1.25"},   {0.125f, 5, " .125"},
      {7.0f, 5, " 7   "},    {999.0f, 4, " 999"},    {-999.0f, 4, "-999"},
      {0.5f, 4, " .5 "},     {1.5f, 4, " 1.5"},      {-1.5f, 4, "-1.5"},
      {0.25f, 4, " .25"},    {9.5f, 4, " 9.5"},      {0.0f, 4, " 0  "},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(FieldText(NumberText(c.value), c.width), c.text) << c.value;
  }
}

// Each text is just one character too long: " 10000" has 6 for a width of 5, " .125" has 5 for a
// width of 4. A number that does not fit raises and is never cut.
TEST(NumberTextTest, FieldTextsThatFail) {
  const struct {
    float value;
    int width;
    // clang-format off
  } cases[] = {
      {10000.0f, 5}, {-10000.0f, 5}, {123.5f, 5}, {-12.25f, 5}, {1000.0f, 4},
      {-1000.0f, 4}, {12.5f, 4},     {1.25f, 4},  {0.125f, 4},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_THROW(FieldText(NumberText(c.value), c.width), RunTimeError) << c.value;
  }
}

}  // namespace
}  // namespace quiv
