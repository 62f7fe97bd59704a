// The bytes of a descriptor's Windows handle, for piped keys: a pipe whose
// writer has gone has ended, as a POSIX pipe does.
#include <io.h>
#include <windows.h>

#include <cstring>

#include "console/piped_keys.h"
#include "services/system_errors_windows.h"

namespace quiv {

int DescriptorBytes::NextByte(std::string* cause) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  unsigned char byte = 0;
  DWORD got = 0;
  if (handle != INVALID_HANDLE_VALUE && ::ReadFile(handle, &byte, 1, &got, nullptr))
    return got == 1 ? byte : kEnded;
  const DWORD error = handle == INVALID_HANDLE_VALUE ? ERROR_INVALID_HANDLE : ::GetLastError();
  if (error == ERROR_BROKEN_PIPE) return kEnded;
  *cause = std::string("cannot read it: ") + std::strerror(ErrnoOfWindowsError(error));
  return kFailed;
}

}  // namespace quiv
