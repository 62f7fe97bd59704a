// The program's one failure mechanism. Every operation that cannot do its
// job throws a RunTimeError where it fails; only the program frame's error
// handler catches it. The cause is for the log line on standard error; the
// screen never shows it.
#ifndef QUIVSORT_SERVICES_RUN_TIME_ERROR_H_
#define QUIVSORT_SERVICES_RUN_TIME_ERROR_H_

#include <stdexcept>
#include <string>

namespace quiv {

class RunTimeError : public std::runtime_error {
 public:
  explicit RunTimeError(const std::string& cause) : std::runtime_error(cause) {}
};

// Throws a RunTimeError with the given cause. Never returns.
[[noreturn]] inline void Fail(const std::string& cause) { throw RunTimeError(cause); }

// `what`, then ": " and the text of the system error that errno holds: the
// cause of a failed system call.
std::string SystemCause(const std::string& what);

// Fail with SystemCause(what). Never returns.
[[noreturn, gnu::cold]] void FailWithErrno(const std::string& what);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_RUN_TIME_ERROR_H_
