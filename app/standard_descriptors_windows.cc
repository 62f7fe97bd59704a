// The standard descriptors made safe to use on Windows: one that stands for
// no handle (closed, or never given, as for a program started without its
// standard handles) is given the null device.
#include <fcntl.h>
#include <io.h>

#include <cstdint>

#include "app/standard_streams.h"

namespace quiv {

namespace {

constexpr int kFirstStandard = 0;  // standard input
constexpr int kOutput = 1;
constexpr int kLastStandard = 2;  // standard error
// What _get_osfhandle gives for a descriptor that stands for no handle.
constexpr std::intptr_t kNoHandle = -1;
constexpr std::intptr_t kNoStream = -2;

}  // namespace

bool OpenClosedStandardDescriptors(bool& output_was_closed) {
  output_was_closed = false;
  for (int fd = kFirstStandard; fd <= kLastStandard; ++fd) {
    const std::intptr_t handle = ::_get_osfhandle(fd);
    if (handle != kNoHandle && handle != kNoStream) continue;
    if (fd == kOutput) output_was_closed = true;
    const int null = ::_open("NUL", _O_RDWR | _O_BINARY);
    if (null < 0) return false;
    if (null != fd) {
      if (::_dup2(null, fd) != 0) return false;
      ::_close(null);
    }
  }
  return true;
}

}  // namespace quiv
