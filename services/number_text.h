// The text forms of numbers: the number text (a sign position, then the
// digits in plain or exponent form), the printed-number form shown on the
// console, and the field text that fills a number text out to a fixed width.
// Number texts are made from the exact value of a single, rounded to 16
// significant digits and then, half up, to 7; never from a shortest or
// default form.
#ifndef QUIVSORT_SERVICES_NUMBER_TEXT_H_
#define QUIVSORT_SERVICES_NUMBER_TEXT_H_

#include <cstdint>

#include "services/text.h"

namespace quiv {

// The number text of a single: " 7", "-5", " .5", " 1.234568E+07". Never
// raises.
Text NumberText(float value);

// The number text of a 32-bit integer: " 0", "-2147483648". Never raises.
Text NumberText(std::int32_t value);

// The number text followed by one blank: " 1001 ".
Text PrintedNumber(float value);

// `number_text` joined with width - length blanks. Raises a RunTimeError
// when the number text is longer than `width`.
Text FieldText(const Text& number_text, int width);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_NUMBER_TEXT_H_
