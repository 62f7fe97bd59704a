/*
 * Writes from the front of the view, dropping what each call took, until nothing is left or an
 * error is final.
 */
#include "console/write_fully.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quiv {

int WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Sleeps until the descriptor is ready instead of spinning; a signal here just leads to
      // another write.
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
      continue;
    }
    return errno;
  }
  return 0;
}

}  // namespace quiv
