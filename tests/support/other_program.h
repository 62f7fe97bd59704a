// Another program beside a run that goes on inside the test process: a
// child process that does one act on the files by their names and ends. An
// act that opens a file the run holds a lease on waits in its open until the
// run lets the lease go, so a test lets the run go on once the act has
// ended or is seen waiting, and waits for its end after the run.
#ifndef QUIVSORT_TESTS_SUPPORT_OTHER_PROGRAM_H_
#define QUIVSORT_TESTS_SUPPORT_OTHER_PROGRAM_H_

#include <sys/types.h>

#include <functional>
#include <vector>

namespace quiv {

class OtherProgram {
 public:
  // Starts `act` in a child process that holds no descriptor of the test's
  // but 0, 1, 2 and those in `kept`; it ends when `act` returns. The act
  // runs in a forked copy of the test: where the test has threads of its
  // own, it may make only calls that are async-signal-safe.
  explicit OtherProgram(std::function<void()> act, std::vector<int> kept = {});
  // Waits for the child's end.
  ~OtherProgram();
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // Returns true once the child has ended, or false as soon as `waiting()`
  // holds (the test sees the child wait, for instance on a lease), checking
  // every tenth of a millisecond; false too after `give_up_ms` without
  // either.
  bool EndedOr(const std::function<bool()>& waiting, int give_up_ms = 10000);

  // Waits for the child's end (once); returns whether it started.
  bool Join();

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

}  // namespace quiv

#endif  // QUIVSORT_TESTS_SUPPORT_OTHER_PROGRAM_H_
