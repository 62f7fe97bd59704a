#include "services/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/run_time_error.h"

namespace quiv {
namespace {

// A positive decimal number 0.d1d2...dn x 10^point, digits as characters.
struct Decimal {
  std::string digits;
  int point = 0;
};

// A positive finite single to 16 significant digits, correctly rounded from
// its exact value. The rounding of a tie at the 16th digit (to even here)
// never reaches the 8th digit that the 7-digit rounding looks at: an odd 16th
// digit rounds up either way, and an even one takes no carry.
Decimal SixteenDigits(float magnitude) {
  // d.ddddddddddddddde-XX, the exponent of at most three digits
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                    std::chars_format::scientific, 15);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t e = text.find('e');
  Decimal decimal;
  decimal.digits.reserve(16);
  decimal.digits.push_back(text[0]);
  decimal.digits.append(text.substr(2, e - 2));
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  decimal.point = exponent + 1;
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
  // A whole magnitude of at most seven digits is shown as its digits: the
  // counts that a run shows while it goes on take this way.
  if (magnitude < 1e7f && magnitude == std::floor(magnitude)) {
    return std::to_string(static_cast<std::int32_t>(magnitude));
  }
  Decimal decimal = SixteenDigits(magnitude);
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
