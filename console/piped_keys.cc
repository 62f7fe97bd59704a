#include "console/piped_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/run_time_error.h"

namespace quiv {

int PipedKeys::NextByte() {
  const int byte = TryNextByte();
  if (byte == kFailed) Fail(failure_);
  return byte;
}

int PipedKeys::TryNextByte() {
  if (pushed_back_ >= 0) {
    int byte = pushed_back_;
    pushed_back_ = -1;
    return byte;
  }
  if (!failure_.empty()) return kFailed;
  if (at_end_) return kEnded;
  // One byte per read: bytes after the answer stay in the input for whoever
  // reads it next (a script that pipes more than one answer).
  unsigned char byte;
  for (;;) {
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return byte;
    if (got == 0) {
      at_end_ = true;
      return kEnded;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Input left non-blocking by whoever opened it: wait until it is
      // readable, as a blocking read would.
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, -1) >= 0 || errno == EINTR) continue;
    }
    failure_ = std::string("cannot read standard input: ") + std::strerror(errno);
    return kFailed;
  }
}

Text PipedKeys::WaitKey() {
  int byte = NextByte();
  if (byte < 0) return Text();
  return Text(1, static_cast<char>(byte));
}

Text PipedKeys::WaitLineKey() {
  int byte = NextByte();
  if (byte < 0) return Text();
  if (byte == '\r') {
    // A failure right after the carriage return belongs to the next wait:
    // this line has ended.
    int next = TryNextByte();
    if (next >= 0 && next != '\n') pushed_back_ = next;
    return Text(1, '\r');
  }
  if (byte == '\n') return Text(1, '\r');
  if (byte == 0x7F) return Text(1, '\b');
  return Text(1, static_cast<char>(byte));
}

}  // namespace quiv
