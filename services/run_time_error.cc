/*
 * Appends errno's text to a cause and throws it, so errno must still hold the failed call's error
 * on entry.
 */
#include "services/run_time_error.h"

#include <cerrno>

#include "services/error_text.h"

namespace quiv {

std::string SystemCause(const std::string& what) { return what + ": " + ErrorText(errno); }

void FailWithErrno(const std::string& what) { Fail(SystemCause(what)); }

void FailWithErrno(const std::string& name, const std::string& what) {
  Fail(name, SystemCause(what));
}

}  // namespace quiv
