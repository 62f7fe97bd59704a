/*
 * Exercises the signal handling in forked children, because an ending signal kills its process and
 * the handlers, hook and removal paths belong to the whole process. The child installs the
 * handling and then meets a signal, makes a write that must fail or reads back its signal mask.
 * The parent waits for it and judges by how it ended and, where files are involved, by which of
 * them are left. Exit codes from 10 up tell which step in the child went wrong. Only the path
 * length test runs in the test process itself, without installing a handler.
 */
#include "services/ending_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ending_signal_cases.h"

namespace quiv {
namespace {

using testing::EndingSignals;
using testing::Exists;
using testing::ScratchFile;

constexpr char kPrefix[] = "quiv_ending_";

// Cuts the last kFaultSignals entries off, so the faults must stand at the end of EndingSignals().
// They are handled even when ignored at start, and so do not fit the test of ignored signals.
std::vector<int> AsynchronousEndingSignals() {
  std::vector<int> signals = EndingSignals();
  signals.resize(signals.size() - testing::kFaultSignals);
  return signals;
}

// The hook of the test's children: it tells, through a pipe, whether the
// named file was still there when it ran.
int hook_pipe = -1;
const char* hook_sees = nullptr;
void ReportFileOnEnding() {
  // Runs inside a signal handler, hence only access and write, which are async-signal-safe.
  const char seen = ::access(hook_sees, F_OK) == 0 ? 'y' : 'n';
  [[maybe_unused]] const ssize_t written = ::write(hook_pipe, &seen, 1);
}

// The hook runs first, then both named files go, and the program ends by
// the signal; a file whose naming was cleared stays.
TEST(EndingSignalsTest, EndingSignalRunsTheHookRemovesTheFilesAndEndsBySignal) {
  for (int signal_number : EndingSignals()) {
    const std::string catalogue = ScratchFile(kPrefix, "catalogue");
    const std::string backup = ScratchFile(kPrefix, "backup");
    const std::string cleared = ScratchFile(kPrefix, "cleared");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      // Several of these signals dump core by default; a limit of 0 keeps core files from being
      // left behind.
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      hook_pipe = ends[1];
      hook_sees = catalogue.c_str();
      SetEndingHook(ReportFileOnEnding);
      InstallEndingSignalHandling();
      if (!SetFileToRemoveOnSignal(RemovalSlot::kCatalogue, catalogue.c_str())) ::_exit(10);
      // One slot serves twice: named, cleared, then named again with another file. The cleared
      // file must survive and the later one must go.
      if (!SetFileToRemoveOnSignal(RemovalSlot::kBackup, cleared.c_str())) ::_exit(11);
      ClearFileToRemoveOnSignal(RemovalSlot::kBackup);
      if (!SetFileToRemoveOnSignal(RemovalSlot::kBackup, backup.c_str())) ::_exit(12);
      ::raise(signal_number);
      ::_exit(13);
    }
    ::close(ends[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    char seen = 0;
    // The parent has closed its own writing end, so if the hook never ran, this read returns 0 at
    // the end of the pipe instead of waiting for ever.
    EXPECT_EQ(::read(ends[0], &seen, 1), 1) << "signal " << signal_number;
    ::close(ends[0]);
    // Had the removals come before the hook, it would have reported 'n'.
    EXPECT_EQ(seen, 'y') << "signal " << signal_number;
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal_number << " status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(Exists(catalogue)) << "signal " << signal_number;
    EXPECT_FALSE(Exists(backup)) << "signal " << signal_number;
    EXPECT_TRUE(Exists(cleared)) << "signal " << signal_number;
    ::unlink(cleared.c_str());
  }
}

TEST(EndingSignalsTest, BrokenPipeAndFileSizeLimitMakeTheWriteFail) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Both signals end a process by default, so getting past the two raises already shows that
    // they are ignored.
    InstallEndingSignalHandling();
    ::raise(SIGPIPE);
    ::raise(SIGXFSZ);
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(10);
    ::close(ends[0]);
    if (::write(ends[1], "x", 1) != -1 || errno != EPIPE) ::_exit(11);
    const rlimit small{1, 1};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::string path = ScratchFile(kPrefix, "size_limit");
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    // With a limit of 1 byte, the first write stores only the "x" and returns 1; the next one
    // starts at the limit and fails with EFBIG.
    const bool too_big = ::write(fd, "xy", 2) == 1 && ::write(fd, "y", 1) == -1 && errno == EFBIG;
    ::unlink(path.c_str());
    ::_exit(too_big ? 0 : 12);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(EndingSignalsTest, SignalIgnoredAtStartStaysIgnored) {
  for (int signal_number : AsynchronousEndingSignals()) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(signal_number, SIG_IGN);
      InstallEndingSignalHandling();
      ::raise(signal_number);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Had the installation left its handler in place, the child would have ended by the signal and
    // not by its own exit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "signal " << signal_number << " status " << status;
  }
}

// The handlers are installed with the ending signals held; the mask the
// program started with is the one it runs with afterwards.
TEST(EndingSignalsTest, SignalMaskAtStartIsKept) {
  const pid_t child = ::fork();
  if (child == 0) {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGUSR1);
    ::sigprocmask(SIG_SETMASK, &held, nullptr);
    InstallEndingSignalHandling();
    sigset_t after;
    ::sigprocmask(SIG_SETMASK, nullptr, &after);
    // SIGUSR1 was blocked before the installation and must still be; SIGUSR2 and SIGTERM, blocked
    // only while the handlers were being set, must be open again.
    const bool kept = sigismember(&after, SIGUSR1) == 1 && sigismember(&after, SIGUSR2) == 0 &&
                      sigismember(&after, SIGTERM) == 0;
    ::_exit(kept ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Held back, a signal waits; when the hold ends it is delivered and the
// named file goes. The faults are held too when they are sent from outside,
// so that none falls between a file and its naming for removal.
TEST(EndingSignalsTest, HeldSignalWaitsUntilTheHoldEnds) {
  for (int signal_number : EndingSignals()) {
    const std::string path = ScratchFile(kPrefix, "held");
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      InstallEndingSignalHandling();
      {
        // The signal sent inside this block stays pending, so the file must still be there at the
        // check. Leaving the block restores the old mask, and the signal is delivered before that
        // call returns; exit code 12 is reached only if it was lost.
        EndingSignalsHeld held;
        if (!SetFileToRemoveOnSignal(RemovalSlot::kCatalogue, path.c_str())) ::_exit(10);
        ::kill(::getpid(), signal_number);
        if (!Exists(path)) ::_exit(11);
      }
      ::_exit(12);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << "signal " << signal_number << " status " << status;
    EXPECT_FALSE(Exists(path)) << "signal " << signal_number;
  }
}

TEST(EndingSignalsTest, RemovalPathLongerThanTheBufferIsRefused) {
  const std::string too_long(kMaxRemovalPathLength + 1, 'a');
  EXPECT_FALSE(SetFileToRemoveOnSignal(RemovalSlot::kBackup, too_long.c_str()));
  // The longest accepted length still leaves room for the terminating zero. The path is copied
  // into the slot, so a temporary string will do, and no such file has to exist.
  EXPECT_TRUE(SetFileToRemoveOnSignal(RemovalSlot::kBackup,
                                      std::string(kMaxRemovalPathLength, 'a').c_str()));
  // The slot is state of the test process, which children forked later would inherit.
  ClearFileToRemoveOnSignal(RemovalSlot::kBackup);
}

}  // namespace
}  // namespace quiv
