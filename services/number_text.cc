#include "services/number_text.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "services/run_time_error.h"

namespace quiv {
namespace {

// A positive decimal number 0.d1d2...dn x 10^point, digits as characters.
struct Decimal {
  std::string digits;
  int point = 0;
};

// Multiplies a little-endian base-10 digit vector by a small factor.
void MultiplyDigits(std::vector<unsigned char>& digits, unsigned factor) {
  unsigned carry = 0;
  for (unsigned char& digit : digits) {
    const unsigned product = digit * factor + carry;
    digit = static_cast<unsigned char>(product % 10);
    carry = product / 10;
  }
  while (carry != 0) {
    digits.push_back(static_cast<unsigned char>(carry % 10));
    carry /= 10;
  }
}

// The exact decimal expansion of a positive finite single. A single is
// m x 2^e with m below 2^24, so it is m x 2^e digits when e >= 0 and
// m x 5^-e with the point -e places from the right when e < 0; both are
// finite and at most a few hundred digits long.
Decimal ExactDecimal(float magnitude) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t exponent_field = (bits >> 23) & 0xFF;
  std::uint32_t significand = bits & 0x7FFFFF;
  int exponent = -149;
  if (exponent_field != 0) {
    significand |= 0x800000;
    exponent = static_cast<int>(exponent_field) - 150;
  }
  std::vector<unsigned char> digits;
  for (std::uint32_t rest = significand; rest != 0; rest /= 10) {
    digits.push_back(static_cast<unsigned char>(rest % 10));
  }
  int fraction_digits = 0;
  if (exponent > 0) {
    for (int i = 0; i < exponent; ++i) MultiplyDigits(digits, 2);
  } else {
    for (int i = 0; i < -exponent; ++i) MultiplyDigits(digits, 5);
    fraction_digits = -exponent;
  }
  Decimal decimal;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    decimal.digits.push_back(static_cast<char>('0' + *it));
  }
  decimal.point = static_cast<int>(digits.size()) - fraction_digits;
  return decimal;
}

// Keeps the first `keep` digits, adding one to the last of them when the
// next digit is 5 or more; a carry out of all nines gives the digit 1 one
// place higher.
void RoundHalfUp(Decimal& decimal, std::size_t keep) {
  if (decimal.digits.size() <= keep) return;
  const bool up = decimal.digits[keep] >= '5';
  decimal.digits.resize(keep);
  if (!up) return;
  std::size_t i = keep;
  while (i > 0) {
    --i;
    if (decimal.digits[i] != '9') {
      ++decimal.digits[i];
      return;
    }
    decimal.digits[i] = '0';
  }
  decimal.digits = "1";
  ++decimal.point;
}

void StripTrailingZeros(Decimal& decimal) {
  const std::size_t last = decimal.digits.find_last_not_of('0');
  decimal.digits.resize(last == std::string::npos ? 0 : last + 1);
}

std::string TwoDigitExponent(int exponent) {
  std::string text = std::to_string(exponent);
  if (text.size() < 2) text.insert(0, 1, '0');
  return text;
}

// The digits of a positive magnitude in plain or exponent form.
std::string DigitsOf(float magnitude) {
  Decimal decimal = ExactDecimal(magnitude);
  RoundHalfUp(decimal, 16);
  RoundHalfUp(decimal, 7);
  StripTrailingZeros(decimal);
  const std::string& d = decimal.digits;
  const int n = static_cast<int>(d.size());
  const int p = decimal.point;
  if (p <= 7 && n - p <= 7) {
    if (p >= n) return d + std::string(static_cast<std::size_t>(p - n), '0');
    if (p > 0) {
      return d.substr(0, static_cast<std::size_t>(p)) + "." + d.substr(static_cast<std::size_t>(p));
    }
    return "." + std::string(static_cast<std::size_t>(-p), '0') + d;
  }
  std::string text = d.substr(0, 1);
  if (n > 1) text += "." + d.substr(1);
  const int exponent = p - 1;
  text += exponent >= 0 ? "E+" : "E-";
  text += TwoDigitExponent(exponent >= 0 ? exponent : -exponent);
  return text;
}

}  // namespace

Text NumberText(float value) {
  const Text sign = std::signbit(value) && value != 0.0f ? "-" : " ";
  if (std::isnan(value)) return sign + "NAN";
  if (std::isinf(value)) return sign + "INF";
  if (value == 0.0f) return " 0";
  return sign + DigitsOf(std::fabs(value));
}

Text NumberText(std::int32_t value) {
  const std::int64_t wide = value;
  const Text digits = std::to_string(wide < 0 ? -wide : wide);
  return (wide < 0 ? "-" : " ") + digits;
}

Text PrintedNumber(float value) { return Join(NumberText(value), " "); }

Text FieldText(const Text& number_text, int width) {
  const long long missing =
      static_cast<long long>(width) - static_cast<long long>(number_text.size());
  if (missing < 0) Fail("number text longer than its field");
  CheckTextLength(static_cast<std::size_t>(missing));
  return Join(number_text, BlankRun(static_cast<std::int16_t>(missing)));
}

}  // namespace quiv
