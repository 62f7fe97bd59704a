#include "services/conversions.h"

#include "services/run_time_error.h"

namespace quiv {

// Placeholder bodies; the conversions are being written.
std::int16_t ToInt16(long double) { Fail("not yet built"); }
std::int32_t ToInt32(long double) { Fail("not yet built"); }
float ToSingle(long double) { Fail("not yet built"); }
long double Floor(long double) { Fail("not yet built"); }
long double Widen(std::int32_t value) { return value; }
std::int32_t IntegerQuotient(std::int32_t, std::int32_t) { Fail("not yet built"); }
int CompareIntegers(std::int32_t a, std::int32_t b) { return (a > b) - (a < b); }
std::int32_t AddToAmountSum(std::int32_t, double) { Fail("not yet built"); }

}  // namespace quiv
