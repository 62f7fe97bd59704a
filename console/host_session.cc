#include "console/host_session.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "console/write_fully.h"
#include "services/ending_signals.h"

namespace quiv {

namespace {

// Everything the handlers read. Fields are written by the program only with
// the flag that guards them cleared, then published by setting the flag
// behind a signal fence, so a handler never sees half-written data.
struct HeldHost {
  volatile std::sig_atomic_t installed = 0;

  volatile std::sig_atomic_t input_fd = -1;
  volatile std::sig_atomic_t raw_wanted = 0;  // the program wants raw mode
  termios original{};
  termios raw{};

  volatile std::sig_atomic_t output_fd = -1;
  volatile std::sig_atomic_t last_shown_row = kNoShownRow;

  volatile std::sig_atomic_t redraw_requested = 0;
};

HeldHost held;

constexpr char kOutputReset[] = "\x1b[0m\x1b[?7h\x1b[?25h";

sigset_t NoSignals() {
  sigset_t set;
  sigemptyset(&set);
  return set;
}

// The most digits of a row number (an int) in the cursor movement.
constexpr int kMostRowDigits = 10;
// The longest cursor movement to the fresh line: ESC [, the row, ";1H", CR LF.
constexpr int kFreshLineLength = 2 + kMostRowDigits + 5;

// Signal-safe: moves the cursor of the terminal on `fd` to the fresh line
// below `row` (see HoldLastShownRow).
void MoveToFreshLine(int fd, int row) {
  char text[kFreshLineLength];
  int length = 0;
  text[length++] = '\x1b';
  text[length++] = '[';
  char digits[kMostRowDigits];
  int count = 0;
  for (int rest = row > 0 ? row : 1; rest > 0 && count < kMostRowDigits; rest /= 10)
    digits[count++] = static_cast<char>('0' + rest % 10);
  while (count > 0) text[length++] = digits[--count];
  for (const char ch : {';', '1', 'H'}) text[length++] = ch;
  if (row > 0) {
    text[length++] = '\r';
    text[length++] = '\n';
  }
  WriteFully(fd, std::string_view(text, static_cast<std::size_t>(length)));
}

// Signal-safe: gives the terminal back without forgetting that the program
// wants it raw, the cursor below the screen.
void GiveTerminalBack() {
  if (held.raw_wanted && held.input_fd >= 0) ::tcsetattr(held.input_fd, TCSANOW, &held.original);
  if (held.output_fd >= 0) {
    if (const int row = held.last_shown_row; row != kNoShownRow)
      MoveToFreshLine(held.output_fd, row);
    WriteFully(held.output_fd, kOutputReset);
  }
}

void Unblock(int signal_number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void Install(int signal_number, void (*handler)(int), int flags, const sigset_t& mask) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, nullptr);
}

// Signal-safe: raw mode again, when the program is in the foreground of its
// terminal (in the background, setting it would stop the program), and a
// full redraw.
void TakeTerminalAgain() {
  const int fd = held.input_fd;
  if (held.raw_wanted && fd >= 0 && ::tcgetpgrp(fd) == ::getpgrp()) {
    ::tcsetattr(fd, TCSANOW, &held.raw);
  }
  held.redraw_requested = 1;
}

void OnContinue(int) {
  const int saved_errno = errno;
  TakeTerminalAgain();
  errno = saved_errno;
}

void OnStop(int signal_number) {
  const int saved_errno = errno;
  GiveTerminalBack();
  ::signal(signal_number, SIG_DFL);
  Unblock(signal_number);
  ::raise(signal_number);
  // Continued, or never stopped: the system drops a stop signal for a
  // process group with no shell to continue it. Either way, take the
  // terminal again (SIGCONT's handler may have done so already).
  Install(signal_number, OnStop, SA_RESTART, NoSignals());
  TakeTerminalAgain();
  errno = saved_errno;
}

void OnResize(int) { held.redraw_requested = 1; }

// Installs `handler` unless the signal was ignored when the program started
// (as nohup leaves SIGHUP).
void InstallUnlessIgnored(int signal_number, void (*handler)(int), int flags,
                          const sigset_t& mask = NoSignals()) {
  struct sigaction old {};
  if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  Install(signal_number, handler, flags, mask);
}

}  // namespace

void InstallSignalHandling() {
  if (held.installed) return;
  held.installed = 1;
  // A way out past the program's own end (exit() from anywhere) restores too.
  std::atexit(RestoreTerminal);
  // A signal that ends the program gives the terminal back before anything
  // else.
  SetEndingHook(GiveTerminalBack);
  InstallEndingSignalHandling();
  InstallUnlessIgnored(SIGTSTP, OnStop, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART, NoSignals());
  Install(SIGWINCH, OnResize, SA_RESTART, NoSignals());
}

bool EnterRawMode(int fd) {
  termios original{};
  if (!::isatty(fd) || ::tcgetattr(fd, &original) != 0) return false;
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  held.raw_wanted = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  held.input_fd = fd;
  held.original = original;
  held.raw = raw;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  held.raw_wanted = 1;
  ::tcsetattr(fd, TCSANOW, &raw);
  return true;
}

void HoldTerminalOutput(int fd) { held.output_fd = fd; }

void HoldLastShownRow(int row) { held.last_shown_row = row; }

void RestoreTerminal() {
  const bool was_raw = held.raw_wanted != 0;
  held.raw_wanted = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (was_raw && held.input_fd >= 0) ::tcsetattr(held.input_fd, TCSANOW, &held.original);
  const int output_fd = held.output_fd;
  held.output_fd = -1;
  if (output_fd >= 0) WriteFully(output_fd, kOutputReset);
}

void SuspendJob() { ::kill(0, SIGTSTP); }

bool TakeRedrawRequest() {
  if (!held.redraw_requested) return false;
  held.redraw_requested = 0;
  return true;
}

}  // namespace quiv
