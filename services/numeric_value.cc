#include "services/numeric_value.h"

#include "services/run_time_error.h"

namespace quiv {

// Placeholder body; the reader is being written.
double NumericValue(const Text&) { Fail("not yet built"); }

}  // namespace quiv
