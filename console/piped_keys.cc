/*
 * Turns a stream of bytes into keys. Both waits fetch through NextByte, which raises on a failure;
 * it relies on TryNextByte, which only reports one. Bytes come from the pushed-back byte first and
 * from the ByteSource last, and an end or failure once met is remembered, so the source is not
 * asked again.
 */
#include "console/piped_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/run_time_error.h"

namespace quiv {

int DescriptorBytes::NextByte(std::string* cause) {
  unsigned char byte;
  for (;;) {
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return byte;
    if (got == 0) return kEnded;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Input left non-blocking by whoever opened it: wait until it is
      // readable, as a blocking read would.
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, -1) >= 0 || errno == EINTR) continue;
    }
    *cause = std::string("cannot read it: ") + std::strerror(errno);
    return kFailed;
  }
}

PipedKeys::PipedKeys(int fd) : owned_(std::make_unique<DescriptorBytes>(fd)), bytes_(*owned_) {}

int PipedKeys::NextByte() {
  const int byte = TryNextByte();
  if (byte == ByteSource::kFailed) Fail(kStandardInputName, failure_);
  return byte;
}

int PipedKeys::TryNextByte() {
  // Filled only by WaitLineKey. Taking it before reading further keeps the keys in input order.
  if (pushed_back_ >= 0) {
    int byte = pushed_back_;
    pushed_back_ = -1;
    return byte;
  }
  if (!failure_.empty()) return ByteSource::kFailed;
  if (at_end_) return ByteSource::kEnded;
  std::string cause;
  const int byte = bytes_.NextByte(&cause);
  if (byte == ByteSource::kEnded) at_end_ = true;
  // A non-empty failure_ is what marks the input as failed, so a source that names no cause still
  // needs some text here.
  if (byte == ByteSource::kFailed) failure_ = cause.empty() ? "cannot read it" : cause;
  return byte;
}

Key PipedKeys::WaitKey() {
  const int byte = NextByte();
  if (byte < 0) return Key();
  return ByteKey(static_cast<std::uint8_t>(byte));
}

Key PipedKeys::WaitLineKey() {
  const int byte = NextByte();
  if (byte < 0) return Key();
  if (byte == '\r') {
    // A failure right after the carriage return belongs to the next wait:
    // this line has ended.
    const int next = TryNextByte();
    // For "\rx" the x waits for the next call; for "\r\n" the line feed is dropped.
    if (next >= 0 && next != '\n') pushed_back_ = next;
  }
  return ByteKey(static_cast<std::uint8_t>(byte));
}

}  // namespace quiv
