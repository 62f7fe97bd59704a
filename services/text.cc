#include "services/text.h"

#include "services/run_time_error.h"

namespace quiv {

void CheckTextLength(std::size_t length) {
  if (length > kMaxTextLength) Fail("text longer than 32767 bytes");
}

}  // namespace quiv
