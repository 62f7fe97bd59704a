#include "services/numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "services/run_time_error.h"

namespace quiv {
namespace {

struct ValueCase {
  Text text;
  double value;
};

void ExpectValues(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    double value = 0;
    ASSERT_NO_THROW(value = NumericValue(c.text)) << "text [" << c.text << "]";
    EXPECT_EQ(value, c.value) << "text [" << c.text << "]";
    EXPECT_FALSE(std::signbit(value) && value == 0.0) << "negative zero from [" << c.text << "]";
  }
}

void ExpectErrors(const std::vector<Text>& texts) {
  for (const Text& text : texts) {
    EXPECT_THROW(NumericValue(text), RunTimeError) << "text [" << text << "]";
  }
}

TEST(NumericValueTest, DecimalNumbers) {
  // clang-format off
  ExpectValues({
      {"", 0},          {"   ", 0},      {"  12", 12},      {"1 2 3", 123},
      {"12abc", 12},    {"abc", 0},      {"- 5", -5},       {"--5", 0},
      {".5", 0.5},      {"1.2.3", 1.2},  {"1e3", 1000},     {"1D2", 100},
      {"1d-2", 0.01},   {"1E", 1},       {"1E+", 1},        {"1e-", 1},
      {"1,000", 1},     {"5-", 5},       {"007", 7},        {"+7", 7},
      {"-0", 0},        {"-.0e5", 0},    {"-1e-400", 0},    {"1E-400", 0},
      {"0.000123", 0.000123},            {"123.", 123},     {"1E5.5", 100000},
      {"1 E 2", 100},   {"1E+-5", 1},    {"E5", 0},         {".", 0},
      {"-", 0},         {"1E5E3", 100000},                  {"3.25x7", 3.25},
      {"1.7976931348623157E308", std::numeric_limits<double>::max()},
      {"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
      {"1E-99999", 0},  {"0E99999", 0},  {"1E-99999999999999999999", 0},
  });
  // clang-format on
}

TEST(NumericValueTest, SkippedAndIgnoredCharacters) {
  // clang-format off
  ExpectValues({
      {"\t\n 42", 42},
      {"\r42", 42},            // a carriage return is ignored inside the number
      {"4\r\n2\t0", 420},
      {"- \t5", -5},
      {"1e\r1", 10},
      {"12\x00" "34", 12},   // only the part before a NUL takes part
      {Text("\0" "5", 2), 0},
      {"\x0b" "5", 0},         // a vertical tab is not skipped
      {"1\xff" "2", 1},
  });
  // clang-format on
}

TEST(NumericValueTest, OnlyEighteenSignificantDigitsCount) {
  ExpectValues({
      // A 19th digit before the point counts as a zero.
      {"1234567890123456789", 1234567890123456780.0},
      {"1234567890123456789000", 1234567890123456780000.0},
      // After the point, later digits are ignored: no rounding from them.
      {"0.1000000000000000009", 0.100000000000000000},
      {"9.999999999999999999999", 9.99999999999999999},
      {"0.00000123456789012345678999", 0.00000123456789012345678},
      {"000000000000000000000001", 1},
      {"100000000000000000009e-21", 0.1},
  });
}

// Fields of blanks and digits only, the form of nearly every amount field,
// read as every other number text does, also where the digits stop being
// exact doubles or lie beyond the 255 characters read.
TEST(NumericValueTest, FieldsOfBlanksAndDigits) {
  ExpectValues({
      {"     1000", 1000},
      {"500      ", 500},
      {"  0 0 1 2", 12},
      {"         ", 0},
      {"000000000000000000000000000042", 42},
      {"9007199254740991", 9007199254740991.0},
      {"9007199254740993", 9007199254740992.0},  // the nearest double
      {"123456789012345678", 123456789012345678.0},
      {Text(255, ' ') + "5", 0},
      {Text(254, ' ') + "5", 5},
  });
}

// A field of blanks and digits reads as the whole reader reads it, which a
// leading tab calls up without changing what the text holds: over fields
// of every length up to twenty, mostly blanks and digits in every
// arrangement, with now and then a character of another number's shape.
TEST(NumericValueTest, FieldsReadAsTheWholeReaderReadsThem) {
  std::mt19937_64 random(20270104);
  std::uniform_int_distribution<std::size_t> length(0, 20);
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_int_distribution<int> digit(0, 9);
  const std::string odd = std::string("+-.EeDd&Hh%#!\t\r\nx/:\x80\xff") + '\0';
  std::uniform_int_distribution<std::size_t> odd_at(0, odd.size() - 1);
  for (int trial = 0; trial < 300000; ++trial) {
    std::string text(length(random), ' ');
    // A run of digits somewhere in the blanks, as an amount field holds it.
    std::uniform_int_distribution<std::size_t> place(0, text.size());
    std::size_t from = place(random);
    std::size_t to = place(random);
    if (from > to) std::swap(from, to);
    for (std::size_t i = from; i < to; ++i) text[i] = static_cast<char>('0' + digit(random));
    for (char& c : text) {
      const int k = kind(random);
      if (k < 4) c = ' ';
      if (k >= 4 && k < 8) c = static_cast<char>('0' + digit(random));
      if (k == 8) c = odd[odd_at(random)];
    }
    const std::string whole = "\t" + text;
    bool fails = false;
    double expected = 0;
    try {
      expected = NumericValue(whole);
    } catch (const RunTimeError&) {
      fails = true;
    }
    if (fails) {
      EXPECT_THROW(NumericValue(text), RunTimeError) << "[" << text << "]";
      continue;
    }
    double value = 0;
    ASSERT_NO_THROW(value = NumericValue(text)) << "[" << text << "]";
    ASSERT_EQ(value, expected) << "[" << text << "]";
  }
}

TEST(NumericValueTest, ReadsOnlyTheFirst255Characters) {
  const Text zeros(254, '0');
  EXPECT_EQ(NumericValue(zeros + "7"), 7);
  EXPECT_EQ(NumericValue(zeros + "07"), 0);
  EXPECT_EQ(NumericValue("1" + Text(252, '0') + "E56"), 1e257);  // E56 cut to E5
  EXPECT_EQ(NumericValue(Text(200, ' ') + Text(54, '0') + "12"), 1);
}

TEST(NumericValueTest, RangeOfADouble) {
  ExpectErrors({"1E309", "-1E309", "1E99999", "1.7976931348623159E308",
                "1" + Text(200, '0') + "E109", "1E99999999999999999999"});
}

TEST(NumericValueTest, HexadecimalAndOctal) {
  // clang-format off
  ExpectValues({
      {"&H1F", 31},         {"&h1f", 31},          {"&O17", 15},          {"&o17", 15},
      {"&17", 15},          {"&H", 0},             {"&", 0},              {"&18", 1},
      {"&HFFFF", -1},       {"&H8000", -32768},    {"&H7FFF", 32767},     {"&H10000", 65536},
      {"&HFFFFFFFF", -1},   {"&H-1", -1},          {"&H-FFFF", -65535},   {"&H+1F", 31},
      {"&H-0", 0},          {"&HFFFF&", 65535},    {"&H7FFFFFFF&", 2147483647},
      {"&H1F%", 31},        {"&HFFFF%", -1},       {"&H1F!", 31},         {"&HFFFF#", -1},
      {" \t&H10", 16},      {"&H 10", 0},          {"&H1 0", 1},          {"&H1F &", 31},
      {"&HG", 0},           {"&O8", 0},            {"&37777777777", -1},
      {"&H100000010", 16},  // digits beyond 32 bits drop out at the top
      {"&&", 0},
  });
  // clang-format on
  ExpectErrors({"&H80000000&", "&HFFFFFFFF&", "&H-1&", "&H10000%", "&HFFFFFFFF%", "&H80000000%"});
}

// Blanks after a text change neither its value nor its error: a field and
// the same field filled up with blanks (as a key of the index holds it)
// read alike.
TEST(NumericValueTest, BlanksAfterTheTextChangeNothing) {
  const Text texts[] = {"",
                        "7",
                        "42",
                        "999",
                        " 1",
                        "1 2",
                        "-5",
                        "+3",
                        ".5",
                        "1.",
                        "1E2",
                        "2D1",
                        "1E",
                        "1E-",
                        "&",
                        "&H",
                        "&HF",
                        "&O7",
                        "&17",
                        "&H%",
                        "&-1",
                        "5%",
                        "5&",
                        "1.5#",
                        "%",
                        "1.%",
                        "E5",
                        "#",
                        "1\x00"
                        "5",
                        Text("\0"
                             "9",
                             2),
                        "\t4",
                        "\r4",
                        "4\r"};
  for (const Text& text : texts) {
    const Text filled = text + Text(9, ' ');
    try {
      const double value = NumericValue(text);
      EXPECT_EQ(NumericValue(filled), value) << "text [" << text << "]";
    } catch (const RunTimeError&) {
      EXPECT_THROW(NumericValue(filled), RunTimeError) << "text [" << text << "]";
    }
  }
}

TEST(NumericValueTest, TypeMarks) {
  // clang-format off
  ExpectValues({
      {"5%", 5},         {"5 %", 5},          {"-32768%", -32768}, {"32767%", 32767},
      {"5&", 5},         {"-2147483648&", -2147483648.0},          {"2147483647&", 2147483647},
      {"1.5#", 1.5},     {"1E-400!", 0},       {"#", 0},            {"!", 0},
      {"1.5!", 1.5},     {"5%x", 5},          {"0%", 0},           {"-0&", 0},
  });
  // clang-format on
  ExpectErrors({"1.5%", "40000%", "-32769%", "5.%", "1E2%", "1E%", "%", "-%", "2147483648&", "1.0&",
                " \r&H10", "1E400#"});
}

// The C library's reading of a plain decimal text, correctly rounded, in
// the "C" locale: every C++ program starts in it, and no test leaves it.
double LibraryReading(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Numbers written with at most 18 significant digits read as the double
// nearest to the decimal number they write, whatever the exponent; blanks
// and tabs inside them and the D exponent change nothing.
TEST(NumericValueTest, MatchesCorrectRoundingForRandomDecimals) {
  std::mt19937_64 random(20240601);
  std::uniform_int_distribution<int> digit_count(1, 18);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> exponent_size(0, 3);
  std::uniform_int_distribution<int> coin(0, 1);
  std::uniform_int_distribution<int> one_in_eight(0, 7);
  const int exponent_limits[] = {30, 330, 345, 20000};
  for (int trial = 0; trial < 200000; ++trial) {
    const int count = digit_count(random);
    std::string digits;
    for (int i = 0; i < count; ++i) digits.push_back(static_cast<char>('0' + digit(random)));
    std::uniform_int_distribution<int> point_at(0, count);
    const int point = point_at(random);
    const int limit = exponent_limits[exponent_size(random)];
    std::uniform_int_distribution<int> exponent(-limit, limit);
    std::string plain = coin(random) ? "-" : "";
    plain += digits.substr(0, static_cast<std::size_t>(point));
    if (point < count || coin(random))
      plain += "." + digits.substr(static_cast<std::size_t>(point));
    const std::string exponent_digits = std::to_string(exponent(random));

    double expected = LibraryReading(plain + "E" + exponent_digits);
    const bool overflow = std::isinf(expected);
    if (expected == 0) expected = 0;  // a negative zero reads as 0

    std::string text;
    for (const char c : plain + (coin(random) ? "D" : "e") + exponent_digits) {
      if (one_in_eight(random) == 0) text += coin(random) ? " " : "\t";
      text += c;
    }
    if (overflow) {
      EXPECT_THROW(NumericValue(text), RunTimeError) << text;
      continue;
    }
    double value = 0;
    ASSERT_NO_THROW(value = NumericValue(text)) << text;
    ASSERT_EQ(value, expected) << text;
    ASSERT_EQ(std::signbit(value), std::signbit(expected)) << text;
  }
}

}  // namespace
}  // namespace quiv
