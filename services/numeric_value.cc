#include "services/numeric_value.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "services/field_place.h"
#include "services/run_time_error.h"

namespace quiv {
namespace {

// The causes of a number that does not fit where its text puts it.
constexpr char kBeyondInt16[] =
    "a number read from a record does not fit a 16-bit integer (type mark %)";
constexpr char kBeyondInt32[] =
    "a number read from a record does not fit a 32-bit integer (type mark &)";
constexpr char kBeyondDouble[] = "a number read from a record is too large for a double";

constexpr std::size_t kMaxNumberCharacters = 255;
constexpr int kMaxSignificantDigits = 18;
// Any whole number of up to 15 digits is held exactly by a double.
constexpr std::size_t kExactDigits = 15;
// Exponents are kept within this bound while they are read; anything
// beyond it is far outside the double range either way.
constexpr long kExponentBound = 100000000;

// Raises the cause of a number that does not fit, at `place` when there is
// one.
[[noreturn]] void FailNumber(const FieldPlace* place, const char* cause) {
  if (place != nullptr) FailAt(*place, cause);
  Fail(cause);
}

bool IsLeadingSkip(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsIgnoredInDecimal(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsTypeMark(char c) { return c == '#' || c == '!' || c == '%' || c == '&'; }

// The value of `c` as a digit of `base` (8 or 16), or -1.
int BasedDigit(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

// The mark `mark` applied to a number of `value`, `whole` telling whether
// it was written as a whole number. Raises when the number does not fit.
void CheckTypeMark(char mark, double value, bool whole, const FieldPlace* place) {
  if (mark == '%' && !(whole && value >= -32768.0 && value <= 32767.0)) {
    FailNumber(place, kBeyondInt16);
  }
  if (mark == '&' && !(whole && value >= -2147483648.0 && value <= 2147483647.0)) {
    FailNumber(place, kBeyondInt32);
  }
}

// The nearest double to significand x 10^exponent (significand > 0, at
// most 18 digits). Raises when it is too large for a double; gives 0 or a
// subnormal when it is too small.
double DecimalToDouble(std::uint64_t significand, long exponent, const FieldPlace* place) {
  // A significand and a power of ten that are both exact doubles give the
  // nearest double in one multiplication or division: the amounts and band
  // codes of a catalogue, read once per record, all take this way.
  static constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t kExactSignificands = std::uint64_t{1} << 53;
  if (significand < kExactSignificands && exponent >= -22 && exponent <= 22) {
    const double exact = static_cast<double>(significand);
    return exponent >= 0 ? exact * kExactPowers[exponent] : exact / kExactPowers[-exponent];
  }
  const std::string digits = std::to_string(significand);
  // The magnitude lies in [10^(order-1), 10^order).
  const long order = static_cast<long>(digits.size()) + exponent;
  if (order > 310) FailNumber(place, kBeyondDouble);
  if (order < -330) return 0.0;
  const std::string text = digits + "e" + std::to_string(exponent);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    if (order > 0) FailNumber(place, kBeyondDouble);
    return 0.0;
  }
  if (error != std::errc()) FailNumber(place, "a number in a record could not be read");
  return value;
}

// Reads a decimal number from `s` at `i` (steps of sign, mantissa,
// exponent and type mark, ignoring blanks, tabs, line feeds and carriage
// returns anywhere in it).
double ReadDecimal(std::string_view s, std::size_t i, const FieldPlace* place) {
  const auto skip_ignored = [&] {
    while (i < s.size() && IsIgnoredInDecimal(s[i])) ++i;
  };
  skip_ignored();
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::uint64_t significand = 0;
  int significant_digits = 0;
  long scale = 0;  // the power of ten that the significand stands at
  bool any_digit = false;
  bool point = false;
  for (;;) {
    skip_ignored();
    if (i >= s.size()) break;
    const char c = s[i];
    if (IsDigit(c)) {
      any_digit = true;
      const int digit = c - '0';
      if (significant_digits == 0 && digit == 0) {
        if (point) --scale;  // a leading zero after the point
      } else if (significant_digits < kMaxSignificantDigits) {
        significand = significand * 10 + static_cast<std::uint64_t>(digit);
        ++significant_digits;
        if (point) --scale;
      } else if (!point) {
        ++scale;  // a later digit before the point counts as a zero
      }
      ++i;
    } else if (c == '.' && !point) {
      point = true;
      ++i;
    } else {
      break;
    }
  }
  bool exponent_written = false;
  long exponent = 0;
  skip_ignored();
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    exponent_written = true;
    ++i;
    skip_ignored();
    bool exponent_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exponent_negative = s[i] == '-';
      ++i;
    }
    for (;;) {
      skip_ignored();
      if (i >= s.size() || !IsDigit(s[i])) break;
      exponent = exponent * 10 + (s[i] - '0');
      if (exponent > kExponentBound) exponent = kExponentBound;
      ++i;
    }
    if (exponent_negative) exponent = -exponent;
  }
  double value = 0.0;
  if (significand != 0) {
    value = DecimalToDouble(significand, scale + exponent, place);
    if (negative && value != 0.0) value = -value;
  }
  skip_ignored();
  if (i < s.size() && IsTypeMark(s[i])) {
    CheckTypeMark(s[i], value, any_digit && !point && !exponent_written, place);
  }
  return value;
}

// Reads a base-16 or base-8 number from `s` at `i`, just after the "&".
// Nothing is skipped. Digits beyond 32 bits drop out at the top.
double ReadBased(std::string_view s, std::size_t i, const FieldPlace* place) {
  int base = 8;
  if (i < s.size() && (s[i] == 'H' || s[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < s.size() && (s[i] == 'O' || s[i] == 'o')) {
    ++i;
  }
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::uint32_t u = 0;
  while (i < s.size()) {
    const int digit = BasedDigit(s[i], base);
    if (digit < 0) break;
    u = u * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    ++i;
  }
  if (negative) u = 0u - u;
  const char mark = i < s.size() ? s[i] : '\0';
  if (mark == '&') {
    if (u > 0x7FFFFFFFu) FailNumber(place, kBeyondInt32);
    return static_cast<double>(u);
  }
  const double value = u <= 0xFFFFu ? static_cast<double>(static_cast<std::int16_t>(u))
                                    : static_cast<double>(static_cast<std::int32_t>(u));
  if (mark == '%' && (u > 0x7FFFFFFFu || value < -32768.0 || value > 32767.0)) {
    FailNumber(place, kBeyondInt16);
  }
  return value;
}

// The value of `s` when it is at most 255 characters of blanks and at most
// 18 digits (an amount field, as good as always), which read as those
// digits; otherwise nothing.
std::optional<double> PlainDigitsValue(std::string_view s) {
  if (s.size() <= kExactDigits) {
    // Blanks, digits, blanks: the shape of as good as every amount field,
    // read in one pass with a test or two per byte.
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p != end && *p == ' ') ++p;
    std::uint64_t digits = 0;
    for (; p != end; ++p) {
      const auto digit = static_cast<unsigned char>(*p - '0');
      if (digit > 9) break;
      digits = digits * 10 + digit;
    }
    while (p != end && *p == ' ') ++p;
    if (p == end) return static_cast<double>(digits);
    // Blanks among the digits, or another character.
    // Too few characters for more digits than count or than a double holds
    // exactly: an amount field or a band code.
    std::uint64_t value = 0;
    for (const char c : s) {
      const auto digit = static_cast<unsigned char>(c - '0');
      if (digit <= 9) {
        value = value * 10 + digit;
      } else if (c != ' ') {
        return std::nullopt;
      }
    }
    return static_cast<double>(value);
  }
  if (s.size() > kMaxNumberCharacters) return std::nullopt;
  std::uint64_t value = 0;
  int digits = 0;
  for (const char c : s) {
    if (IsDigit(c)) {
      if (++digits > kMaxSignificantDigits) return std::nullopt;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    } else if (c != ' ') {
      return std::nullopt;
    }
  }
  if (value >= (std::uint64_t{1} << 53)) return std::nullopt;
  return static_cast<double>(value);
}

// NumericValue of a text that is not plain digits, with the place of the
// text for the cause when there is one. Kept out of line: its frame is
// large, and NumericValue's plain texts, one per record, would pay to set
// it up.
[[gnu::noinline]] double NumericValueOfText(std::string_view text, const FieldPlace* place) {
  std::string_view s = text;
  s = s.substr(0, s.find('\0'));
  if (s.size() > kMaxNumberCharacters) s = s.substr(0, kMaxNumberCharacters);
  std::size_t i = 0;
  while (i < s.size() && IsLeadingSkip(s[i])) ++i;
  if (i < s.size() && s[i] == '&') return ReadBased(s, i + 1, place);
  return ReadDecimal(s, i, place);
}

}  // namespace

double NumericValue(std::string_view text) {
  if (const std::optional<double> plain = PlainDigitsValue(text)) return *plain;
  return NumericValueOfText(text, nullptr);
}

double NumericValue(std::string_view text, const FieldPlace& place) {
  if (const std::optional<double> plain = PlainDigitsValue(text)) return *plain;
  return NumericValueOfText(text, &place);
}

}  // namespace quiv
