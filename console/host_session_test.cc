#include "console/host_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/ending_signals.h"
#include "tests/support/ending_signal_cases.h"

namespace quiv {
namespace {

using testing::EndingSignals;
using testing::Exists;
using testing::ScratchFile;

constexpr char kPrefix[] = "quiv_session_";

// A pseudo-terminal whose settings the test can read while a child process
// holds it.
struct PseudoTerminal {
  PseudoTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // An early return leaves `terminal` at -1, which the tests assert against before they fork.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~PseudoTerminal() {
    if (terminal >= 0) ::close(terminal);
    if (master >= 0) ::close(master);
  }
  std::string Settings() const {
    // Zeroed first, so that fields tcgetattr leaves alone compare equal between two calls.
    termios settings{};
    ::tcgetattr(terminal, &settings);
    return std::string(reinterpret_cast<const char*>(&settings), sizeof settings);
  }
  int master = -1;
  int terminal = -1;
};

// Runs `body` in a child that holds `terminal` raw and has `path` named for
// removal; returns the child's wait status.
template <typename Body>
int RunHolding(const PseudoTerminal& terminal, const std::string& path, bool arm, Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Some of the signals raised here dump core by default; a limit of 0 keeps core files from
    // being left behind.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    InstallSignalHandling();
    if (!EnterRawMode(terminal.terminal)) ::_exit(10);
    HoldTerminalOutput(terminal.terminal);
    if (arm && !SetFileToRemoveOnSignal(RemovalSlot::kCatalogue, path.c_str())) ::_exit(11);
    if (!arm) {
      // Named and then cleared, so a file that survives shows that clearing works, not merely that
      // nothing was named.
      SetFileToRemoveOnSignal(RemovalSlot::kCatalogue, path.c_str());
      ClearFileToRemoveOnSignal(RemovalSlot::kCatalogue);
    }
    // A body that returns ends in _exit, not exit: handlers registered for exit() do not run, and
    // output buffered before the fork is not written twice.
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(HostSessionTest, EndingSignalRestoresRemovesAndEndsBySignal) {
  for (int signal_number : EndingSignals()) {
    PseudoTerminal terminal;
    ASSERT_GE(terminal.terminal, 0);
    const std::string before = terminal.Settings();
    const std::string path = ScratchFile(kPrefix, "ending");
    const std::string backup = ScratchFile(kPrefix, "ending_backup");
    const int status = RunHolding(terminal, path, true, [signal_number, &backup] {
      if (!SetFileToRemoveOnSignal(RemovalSlot::kBackup, backup.c_str())) ::_exit(12);
      ::raise(signal_number);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal_number << " status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(Exists(path)) << "signal " << signal_number;
    EXPECT_FALSE(Exists(backup)) << "signal " << signal_number;
    EXPECT_EQ(terminal.Settings(), before) << "signal " << signal_number;
    char written[64] = {};
    // The master does not block, so when the child wrote nothing this gives -1 and the search runs
    // on an empty string instead of hanging.
    const ssize_t got = ::read(terminal.master, written, sizeof written - 1);
    EXPECT_NE(std::string(written, got > 0 ? static_cast<std::size_t>(got) : 0).find("\x1b[?25h"),
              std::string::npos);
  }
}

// An ending signal first puts the cursor on the fresh line below what the
// terminal shows, as the orderly end does, so that the shell's next lines
// cover nothing; with no row known (before the first drawing, or once the
// orderly end has put it there) the cursor stays.
TEST(HostSessionTest, EndingSignalPutsTheCursorBelowTheShownRows) {
  struct Case {
    int row;
    std::string move;
  };
  const Case cases[] = {
      {kNoShownRow, ""}, {0, "\x1b[1;1H"}, {7, "\x1b[7;1H\r\n"}, {25, "\x1b[25;1H\r\n"}};
  for (const Case& c : cases) {
    PseudoTerminal terminal;
    ASSERT_GE(terminal.terminal, 0);
    // Line feeds as written, not turned into CR LF on the way.
    termios settings{};
    ::tcgetattr(terminal.terminal, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(terminal.terminal, TCSANOW, &settings);
    const std::string path = ScratchFile(kPrefix, "row");
    const int status = RunHolding(terminal, path, true, [&c] {
      HoldLastShownRow(c.row);
      ::raise(SIGTERM);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    char written[64] = {};
    const ssize_t got = ::read(terminal.master, written, sizeof written - 1);
    EXPECT_EQ(std::string(written, got > 0 ? static_cast<std::size_t>(got) : 0),
              c.move + "\x1b[0m\x1b[?7h\x1b[?25h")
        << "row " << c.row;
  }
}

// A real fault, not a raised one: the handler returns to the faulting
// instruction, which then meets the default action.
TEST(HostSessionTest, RealFaultRestoresRemovesAndEndsByTheFault) {
  PseudoTerminal terminal;
  ASSERT_GE(terminal.terminal, 0);
  const std::string before = terminal.Settings();
  const std::string path = ScratchFile(kPrefix, "fault");
  const int status = RunHolding(terminal, path, true, [] {
    // A page that may not be touched: a fault that no sanitizer sees first.
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // The child's own failures leave by codes from 10 up, so the parent sees a normal exit and the
    // WIFSIGNALED check fails.
    if (page == MAP_FAILED) ::_exit(13);
    *static_cast<volatile int*>(page) = 1;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(terminal.Settings(), before);
}

TEST(HostSessionTest, ClearedFileStaysAndOrderlyRestoreGivesSettingsBack) {
  PseudoTerminal terminal;
  ASSERT_GE(terminal.terminal, 0);
  const std::string before = terminal.Settings();
  const std::string path = ScratchFile(kPrefix, "cleared");
  int status = RunHolding(terminal, path, false, [] { ::raise(SIGTERM); });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(terminal.Settings(), before);

  // The file outlived the first child, so the same path serves again, this time left armed.
  status = RunHolding(terminal, path, true, [&terminal, &before] {
    termios raw{};
    ::tcgetattr(terminal.terminal, &raw);
    if ((raw.c_lflag & (ICANON | ECHO | ISIG)) != 0) ::_exit(20);
    RestoreTerminal();
    RestoreTerminal();
    // Compared inside the child, while it still runs, so only the RestoreTerminal calls can have
    // brought the settings back.
    if (terminal.Settings() != before) ::_exit(21);
  });
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Exists(path));  // no signal: the file is the program's business
  ::unlink(path.c_str());
}

}  // namespace
}  // namespace quiv
