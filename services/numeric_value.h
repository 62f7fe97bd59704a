// The numeric value of a text: the number that a text holds, read by the
// program's rules (skipped and ignored characters, sign, up to 18
// significant digits, E and D exponents, & numbers in base 16 or 8, type
// marks), correctly rounded to a double.
#ifndef QUIVSORT_SERVICES_NUMERIC_VALUE_H_
#define QUIVSORT_SERVICES_NUMERIC_VALUE_H_

#include <string_view>

#include "services/field_place.h"
#include "services/text.h"

namespace quiv {

// The numeric value of `text`; 0 for a text that holds no number. Only the
// text's first 255 characters before any NUL take part. A magnitude too
// small for a double gives 0 or a subnormal. For an & number, digits beyond
// 32 bits drop out at the top, and a "-" always makes 2^32 - u before any
// type mark is checked. Raises a RunTimeError for a magnitude beyond the
// double range (one that rounds to infinity) and for a type mark that the
// number does not fit.
double NumericValue(std::string_view text);

// The same for a text that lies at `place`: a number that does not fit
// raises with the place before the cause ("record 21, amount (columns
// 15-23): ...").
double NumericValue(std::string_view text, const FieldPlace& place);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_NUMERIC_VALUE_H_
