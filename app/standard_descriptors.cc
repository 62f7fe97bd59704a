// The standard descriptors made safe to use on POSIX: a closed one is given
// /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/standard_streams.h"

namespace quiv {

bool OpenClosedStandardDescriptors(bool& output_was_closed) {
  output_was_closed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) output_was_closed = true;
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) return false;
    if (null != fd) {  // a lower one was closed too; open() takes the lowest
      if (::dup2(null, fd) != fd) return false;
      ::close(null);
    }
  }
  return true;
}

}  // namespace quiv
