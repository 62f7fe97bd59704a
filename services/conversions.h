// Conversions between the program's number kinds: singles (float), the
// 80-bit extended evaluation (long double), doubles, and 16-bit and 32-bit
// integers. Rounding is to nearest, ties to even; a result outside its
// destination's range raises a RunTimeError.
#ifndef QUIVSORT_SERVICES_CONVERSIONS_H_
#define QUIVSORT_SERVICES_CONVERSIONS_H_

#include <cstdint>

#include "services/field_place.h"

namespace quiv {

// Nearest 32-bit integer, ties to even; raises outside the 32-bit range.
std::int32_t ToInt32(long double value);

// The value stored into a single (nearest, ties to even); raises for a
// magnitude beyond the single range and for a value that is no number.
// Inline, as the listing takes one for every record.
// Beyond the single range is a magnitude that rounds to infinity: from
// halfway between the largest single and 2^128 upwards.
inline constexpr long double kBeyondSingle = 0x1.ffffffp+127L;  // 2^128 - 2^103

// Raises the error of a value that a single cannot hold (beyond its range
// or no number), after `place` where the value was read when there is one.
[[noreturn]] void FailToSingle(long double value, const FieldPlace* place = nullptr);

inline float ToSingle(long double value) {
  // A NaN fails the comparison too.
  if (!(value > -kBeyondSingle && value < kBeyondSingle)) FailToSingle(value);
  return static_cast<float>(value);  // one rounding, to nearest, ties to even
}

// The same for a value read at `place`, which the cause then names.
inline float ToSingle(long double value, const FieldPlace& place) {
  if (!(value > -kBeyondSingle && value < kBeyondSingle)) FailToSingle(value, &place);
  return static_cast<float>(value);
}

// The largest whole number not above `value`.
long double Floor(long double value);

// The exact floating-point value of a 32-bit integer.
long double Widen(std::int32_t value);

// The quotient truncated toward zero; raises for a divisor of 0.
std::int32_t IntegerQuotient(std::int32_t dividend, std::int32_t divisor);

// -1, 0 or 1 as `a` is less than, equal to or greater than `b` (signed).
int CompareIntegers(std::int32_t a, std::int32_t b);

// The amount sum rule: `sum` widened, `value` added in extended precision,
// the result converted back to a 32-bit integer (ties to even); raises when
// it lies outside the 32-bit range, with `place`, where `value` was read,
// before the cause.
std::int32_t AddToAmountSum(std::int32_t sum, double value, const FieldPlace& place);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_CONVERSIONS_H_
