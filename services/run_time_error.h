// The program's one failure mechanism. Every operation that cannot do its
// job throws a RunTimeError where it fails; only the program frame's error
// handler catches it. The cause is for the line on standard error; the
// screen never shows it. A cause names the file it is about, by the name the
// user gave for it, as "NAME: what is wrong"; a cause about no file of its
// own is about the run's catalogue, whose name the program frame puts before
// it, unless it is raised as one that stands alone.
#ifndef QUIVSORT_SERVICES_RUN_TIME_ERROR_H_
#define QUIVSORT_SERVICES_RUN_TIME_ERROR_H_

#include <stdexcept>
#include <string>

namespace quiv {

class RunTimeError : public std::runtime_error {
 public:
  // A cause about no file of its own.
  explicit RunTimeError(const std::string& cause) : std::runtime_error(cause) {}
  // A cause about the file `name`: what() is "NAME: what".
  RunTimeError(const std::string& name, const std::string& what)
      : std::runtime_error(name + ": " + what), names_file_(true) {}

  // A cause that stands alone: about no file at all, not even the
  // catalogue.
  struct Alone {};
  RunTimeError(Alone, const std::string& cause) : std::runtime_error(cause), alone_(true) {}

  // Whether what() begins with the name of the file it is about.
  bool names_file() const { return names_file_; }
  // Whether the cause is about the run's catalogue without naming it.
  bool about_catalogue() const { return !names_file_ && !alone_; }

 private:
  bool names_file_ = false;
  bool alone_ = false;
};

// Throws a RunTimeError with the given cause, about no file of its own.
// Never returns.
[[noreturn]] inline void Fail(const std::string& cause) { throw RunTimeError(cause); }

// Throws a RunTimeError about the file `name` (as the user gave it): "NAME:
// what". Never returns.
[[noreturn]] inline void Fail(const std::string& name, const std::string& what) {
  throw RunTimeError(name, what);
}

// Throws a RunTimeError whose cause stands alone, about no file, not even
// the catalogue. Never returns.
[[noreturn]] inline void FailAlone(const std::string& cause) {
  throw RunTimeError(RunTimeError::Alone{}, cause);
}

// `what`, then ": " and the text of the system error that errno holds: the
// cause of a failed system call.
std::string SystemCause(const std::string& what);

// Fail with SystemCause(what). Never returns.
[[noreturn, gnu::cold]] void FailWithErrno(const std::string& what);

// Fail(name, SystemCause(what)). Never returns.
[[noreturn, gnu::cold]] void FailWithErrno(const std::string& name, const std::string& what);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_RUN_TIME_ERROR_H_
