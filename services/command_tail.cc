#include "services/command_tail.h"

#include "services/run_time_error.h"

namespace quiv {

// Placeholder body; the command tail is being written.
Text CommandTail(const std::vector<std::string>&) { Fail("not yet built"); }

}  // namespace quiv
