// What the tests of the ending-signal handling share: the signals whose
// default action ends a program, and scratch files named for removal. A
// header alone, for tests only.
#ifndef QUIVSORT_TESTS_SUPPORT_ENDING_SIGNAL_CASES_H_
#define QUIVSORT_TESTS_SUPPORT_ENDING_SIGNAL_CASES_H_

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace quiv::testing {

// Every signal whose default action ends the program, apart from SIGPIPE and
// SIGXFSZ (which the program ignores); the six faults last.
inline std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGABRT, SIGUSR1,   SIGUSR2,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGSTKFLT, SIGPWR};
  for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) signals.push_back(real_time);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) signals.push_back(fault);
  return signals;
}
inline constexpr std::size_t kFaultSignals = 6;

// An empty file of this process's own under TMPDIR (or /tmp), named after
// `prefix` and `name`; its path.
inline std::string ScratchFile(const std::string& prefix, const char* name) {
  const char* directory = std::getenv("TMPDIR");
  std::string path = std::string(directory && *directory ? directory : "/tmp") + "/" + prefix +
                     std::to_string(::getpid()) + "_" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) ::close(fd);
  return path;
}

inline bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace quiv::testing

#endif  // QUIVSORT_TESTS_SUPPORT_ENDING_SIGNAL_CASES_H_
