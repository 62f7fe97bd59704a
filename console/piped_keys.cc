/*
 * Turns the bytes of a source into keys, one byte per key wait. Both waits read through NextByte,
 * which raises where TryNextByte only reports. The end and a failure are remembered, so the source
 * is not read again after either.
 */
#include "console/piped_keys.h"

#include "services/run_time_error.h"

namespace quiv {

PipedKeys::PipedKeys(int fd) : owned_(std::make_unique<DescriptorBytes>(fd)), bytes_(*owned_) {}

int PipedKeys::NextByte() {
  const int byte = TryNextByte();
  if (byte == ByteSource::kFailed) Fail(kStandardInputName, failure_);
  return byte;
}

int PipedKeys::TryNextByte() {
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
  // An empty failure_ means no failure, so a missing cause gets a text.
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
    // Kept for the next wait of either kind; "\rb" gives Enter, then b.
    if (next >= 0 && next != '\n') pushed_back_ = next;
  }
  return ByteKey(static_cast<std::uint8_t>(byte));
}

}  // namespace quiv
