#include "console/terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "console/host_session.h"
#include "services/run_time_error.h"

namespace quiv {

TerminalKeys::TerminalKeys(int fd, KeyDecoder decoder) : fd_(fd), decoder_(std::move(decoder)) {
  // Raw mode turns the terminal's signal keys off; the suspend key is the
  // one the user's settings gave, if they had signal keys on and it set.
  termios settings{};
  if (::tcgetattr(fd_, &settings) == 0 && (settings.c_lflag & ISIG) != 0 &&
      settings.c_cc[VSUSP] != _POSIX_VDISABLE) {
    suspend_byte_ = settings.c_cc[VSUSP];
  }
  EnterRawMode(fd_);
}

TerminalKeys::~TerminalKeys() { RestoreTerminal(); }

bool TerminalKeys::ReadInput(int timeout_ms) {
  if (!failure_.empty()) return false;
  pollfd waiting{fd_, POLLIN, 0};
  const int ready = ::poll(&waiting, 1, timeout_ms);
  if (ready == 0) return false;  // the time passed
  if (ready < 0) {
    if (errno == EINTR || errno == EAGAIN) return false;  // a signal came
    Lost(std::string("cannot wait for the keyboard: ") + std::strerror(errno));
    return false;
  }
  char bytes[256];
  const ssize_t got = ::read(fd_, bytes, sizeof bytes);
  if (got > 0) {
    Take(std::string_view(bytes, static_cast<std::size_t>(got)));
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // A terminal has no normal end: no bytes (or EIO) is a hang-up.
  if (got == 0 || errno == EIO) {
    Lost("the terminal has hung up");
  } else {
    Lost(std::string("cannot read the keyboard: ") + std::strerror(errno));
  }
  return false;
}

void TerminalKeys::Take(std::string_view bytes) {
  if (suspend_byte_ >= 0) {
    const char suspend = static_cast<char>(suspend_byte_);
    for (std::size_t at; (at = bytes.find(suspend)) != std::string_view::npos;) {
      decoder_.Feed(bytes.substr(0, at));
      bytes.remove_prefix(at + 1);
      SuspendJob();
      // Continued: the screen is drawn anew now, not at the next key.
      Idle();
    }
  }
  decoder_.Feed(bytes);
  last_byte_ = std::chrono::steady_clock::now();
}

void TerminalKeys::Lost(std::string cause) {
  failure_ = std::move(cause);
  // What was typed before stays a key: a lone Esc is one now.
  decoder_.Expire();
}

void TerminalKeys::ExpireIfPaused() {
  if (decoder_.HoldsPartial() && std::chrono::steady_clock::now() - last_byte_ >= kEscapePause) {
    decoder_.Expire();
  }
}

void TerminalKeys::Idle() {
  if (idle_hook_) idle_hook_();
}

Key TerminalKeys::PollKey() {
  // The jobs poll once per record, thousands of times a second, and a
  // zero-timeout poll() is a system call that costs far more than the
  // record's own work. So the terminal is asked only when kCheckInterval has
  // passed since it was last asked (or while a partial sequence is held,
  // whose pause must be timed from fresh reads). steady_clock is the
  // monotonic clock, read without a system call on common hosts (vDSO, some
  // 20-30 ns), and its resolution is far finer than the interval, unlike the
  // coarse clock (one tick of the kernel, 4 ms). Even so, a clock read on
  // every one of a listing's 18,000 polls would cost more than the terminal
  // itself; so while the polls come densely (less than kDensePolls apart),
  // the clock is read only every so many polls, at most kMostPollsSkipped,
  // and on every poll again as soon as one read finds them sparse. The first
  // poll after a wait, and any poll after a pause, read the clock. What this
  // changes is only how soon a key is seen, at most about kCheckInterval
  // later (plus, when the polls slow down at once, the polls skipped); the
  // keys themselves, their order and the one key per poll stay as they
  // were. The display's catch-up goes with the check: a change held back by
  // its batching is drawn at most about kCheckInterval late, against a batch
  // interval of many times that.
  if (polls_to_skip_ > 0 && !decoder_.HoldsPartial()) {
    --polls_to_skip_;
  } else {
    const auto now = std::chrono::steady_clock::now();
    const bool dense = now - last_clock_read_ < kDensePolls * (skipped_ + 1);
    skipped_ = dense ? std::min(2 * skipped_ + 1, kMostPollsSkipped) : 0;
    polls_to_skip_ = skipped_;
    last_clock_read_ = now;
    if (now >= next_check_ || decoder_.HoldsPartial()) {
      next_check_ = now + kCheckInterval;
      Idle();
      while (ReadInput(0)) {
      }
    }
  }
  // What is held may be a lone Esc that arrived long ago (typed ahead, or
  // behind Enter in the same read): settle it here, waiting out the rest of
  // its pause, so that this poll returns it. A job that polls only for a
  // few milliseconds would otherwise never see it.
  for (;;) {
    ExpireIfPaused();
    if (auto key = decoder_.Next()) return *key;
    if (!decoder_.HoldsPartial() || !failure_.empty()) return Key();
    const auto left = kEscapePause - (std::chrono::steady_clock::now() - last_byte_);
    const int timeout_ms =
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    ReadInput(timeout_ms > 0 ? timeout_ms : 0);  // more bytes, the pause passed, or a signal
  }
}

Key TerminalKeys::WaitKey() {
  next_check_ = {};  // the first poll after a wait asks the terminal
  polls_to_skip_ = 0;
  skipped_ = 0;
  for (;;) {
    if (auto key = decoder_.Next()) return *key;
    if (!failure_.empty()) Fail(kStandardInputName, failure_);
    int timeout_ms = -1;
    if (decoder_.HoldsPartial()) {
      const auto left = kEscapePause - (std::chrono::steady_clock::now() - last_byte_);
      timeout_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
      if (timeout_ms < 0) timeout_ms = 0;
    }
    if (!ReadInput(timeout_ms)) {
      ExpireIfPaused();
      Idle();
    }
  }
}

}  // namespace quiv
