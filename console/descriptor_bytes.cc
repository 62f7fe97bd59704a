// The bytes of a POSIX file descriptor, for piped keys.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/piped_keys.h"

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

}  // namespace quiv
