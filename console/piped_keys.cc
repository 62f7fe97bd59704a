#include "console/piped_keys.h"

#include <unistd.h>

#include <cerrno>

namespace quiv {

int PipedKeys::NextByte() {
  if (pushed_back_ >= 0) {
    int byte = pushed_back_;
    pushed_back_ = -1;
    return byte;
  }
  if (at_end_) return -1;
  unsigned char byte;
  for (;;) {
    ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    at_end_ = true;
    return -1;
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
    int next = NextByte();
    if (next >= 0 && next != '\n') pushed_back_ = next;
    return Text(1, '\r');
  }
  if (byte == '\n') return Text(1, '\r');
  if (byte == 0x7F) return Text(1, '\b');
  return Text(1, static_cast<char>(byte));
}

}  // namespace quiv
