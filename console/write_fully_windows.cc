// Whole writes through the Windows handle of a descriptor: WriteFile takes
// the bytes as they are (no text-mode line ends added).
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "console/write_fully.h"
#include "services/system_errors_windows.h"

namespace quiv {

int WriteFully(int fd, std::string_view bytes) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  while (!bytes.empty()) {
    // At most what one call takes; the rest goes in the next.
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), size, &written, nullptr))
      return ErrnoOfWindowsError(::GetLastError());
    if (written == 0) return EIO;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace quiv
