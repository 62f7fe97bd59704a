#include "services/conversions.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "services/field_place.h"
#include "services/run_time_error.h"

namespace quiv {
namespace {

// The whole number nearest to `value`, a value halfway between two going
// to the even one. Exact for every finite long double, whatever the
// floating-point rounding mode.
long double RoundHalfEven(long double value) {
  const long double below = std::floor(value);
  const long double fraction = value - below;  // exact: 0 <= fraction < 1
  if (fraction > 0.5L) return below + 1;
  if (fraction < 0.5L) return below;
  return std::fmod(below, 2.0L) == 0 ? below : below + 1;
}

// Raises `cause`, at `place` when there is one.
[[noreturn]] void FailWith(const char* cause, const FieldPlace* place) {
  if (place != nullptr) FailAt(*place, cause);
  Fail(cause);
}

// `value` rounded to nearest, ties to even, checked against [low, high].
long double RoundedWithin(long double value, long double low, long double high, const char* cause,
                          const FieldPlace* place = nullptr) {
  // Counters and sums are whole numbers nearly always: those need no
  // rounding, and the x87 steps of the general case cost more than the
  // record transfers they sit between.
  if (value >= low && value <= high &&
      static_cast<long double>(static_cast<std::int64_t>(value)) == value) {
    return value;
  }
  if (!std::isfinite(value)) FailWith(cause, place);
  const long double rounded = RoundHalfEven(value);
  if (!(rounded >= low && rounded <= high)) FailWith(cause, place);
  return rounded;
}

// `value` rounded to a 32-bit integer; raises with `cause` outside that
// range.
std::int32_t Int32Within(long double value, const char* cause, const FieldPlace* place = nullptr) {
  return static_cast<std::int32_t>(
      RoundedWithin(value, -2147483648.0L, 2147483647.0L, cause, place));
}

}  // namespace

std::int32_t ToInt32(long double value) {
  return Int32Within(value, "a value lies outside the 32-bit integer range");
}

void FailToSingle(long double value, const FieldPlace* place) {
  FailWith(std::isnan(value) ? "an invalid value was to be stored as a single"
                             : "a value is too large for a single",
           place);
}

long double Floor(long double value) { return std::floor(value); }

long double Widen(std::int32_t value) { return static_cast<long double>(value); }

std::int32_t IntegerQuotient(std::int32_t dividend, std::int32_t divisor) {
  if (divisor == 0) Fail("an integer division by zero");
  if (dividend == std::numeric_limits<std::int32_t>::min() && divisor == -1) {
    Fail("an integer quotient lies outside the 32-bit range");
  }
  return dividend / divisor;
}

int CompareIntegers(std::int32_t a, std::int32_t b) { return (a > b) - (a < b); }

std::int32_t AddToAmountSum(std::int32_t sum, double value, const FieldPlace& place) {
  // A whole amount adds exactly, in plain integers: the case of nearly
  // every record, and the rounding below then has nothing to do.
  if (value >= -2147483648.0 && value <= 2147483647.0) {
    const auto whole = static_cast<std::int64_t>(value);
    const std::int64_t total = sum + whole;
    if (static_cast<double>(whole) == value && total >= std::numeric_limits<std::int32_t>::min() &&
        total <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(total);
    }
  }
  // The addition is rounded once to the 64-bit significand, then the
  // conversion rounds the sum by itself.
  return Int32Within(Widen(sum) + static_cast<long double>(value),
                     "the amounts of its records add up beyond the 32-bit integer range", &place);
}

}  // namespace quiv
