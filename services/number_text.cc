#include "services/number_text.h"

#include "services/run_time_error.h"

namespace quiv {

// Placeholder bodies; the number texts are being written.
Text NumberText(float) { Fail("not yet built"); }
Text NumberText(std::int32_t) { Fail("not yet built"); }
Text PrintedNumber(float) { Fail("not yet built"); }
Text FieldText(const Text&, int) { Fail("not yet built"); }

}  // namespace quiv
