#include "tests/support/other_program.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace quiv {

namespace {

// Closes every descriptor from 3 up but those in `kept` (sorted), with
// system calls alone.
void CloseAllBut(const std::vector<int>& kept) {
  unsigned first = 3;
  for (int fd : kept) {
    if (fd < 3) continue;
    const auto keep = static_cast<unsigned>(fd);
    if (keep > first) ::syscall(SYS_close_range, first, keep - 1, 0);
    first = keep + 1;
  }
  ::syscall(SYS_close_range, first, UINT_MAX, 0);
}

}  // namespace

OtherProgram::OtherProgram(std::function<void()> act, std::vector<int> kept) {
  std::vector<int> sorted = std::move(kept);
  std::sort(sorted.begin(), sorted.end());
  pid_ = ::fork();
  if (pid_ == 0) {
    // The run's descriptors, shared with the child by the fork, would keep
    // its open files (and their locks and leases) alive after the run.
    CloseAllBut(sorted);
    act();
    ::_exit(0);
  }
}

OtherProgram::~OtherProgram() { Join(); }

bool OtherProgram::EndedOr(const std::function<bool()>& waiting, int give_up_ms) {
  constexpr int kChecksPerMs = 10;
  for (int check = 0; pid_ > 0 && !ended_ && check < give_up_ms * kChecksPerMs; ++check) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      return true;
    }
    if (waiting()) return false;
    ::usleep(1000 / kChecksPerMs);
  }
  return ended_;
}

bool OtherProgram::Join() {
  if (pid_ <= 0) return false;
  if (!ended_) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
  }
  return true;
}

}  // namespace quiv
