// What the file system's calls, still shaped after the POSIX calls they are
// named for, take and MinGW-w64's headers lack: the owner and group types of
// Fchown, the operations of Flock, two open flags, the sticky mode bit, and
// the test for a symbolic link (none is ever reported: the Windows file
// system follows no links of its own), and the user a file's owner is
// compared with (0: no comparison, as for the superuser). The Windows build gives this header to
// every source (cmake/windows_build.cmake), so that the units above the file
// system build unchanged, until the file system takes the program's own
// terms; the Windows file system (file_system_windows.cc) is the only one
// that sees these values.
#ifndef QUIVSORT_SERVICES_POSIX_SHAPES_WINDOWS_H_
#define QUIVSORT_SERVICES_POSIX_SHAPES_WINDOWS_H_

#include <sys/types.h>

using uid_t = int;
using gid_t = int;

inline constexpr int LOCK_SH = 1;
inline constexpr int LOCK_EX = 2;
inline constexpr int LOCK_NB = 4;
inline constexpr int LOCK_UN = 8;

// Above every open flag of the C runtime's own.
inline constexpr int O_DIRECTORY = 0x100000;
inline constexpr int O_NOFOLLOW = 0x200000;

inline constexpr mode_t S_ISVTX = 01000;
inline constexpr bool S_ISLNK(mode_t) { return false; }

inline uid_t geteuid() { return 0; }

#endif  // QUIVSORT_SERVICES_POSIX_SHAPES_WINDOWS_H_
