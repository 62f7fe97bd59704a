// The file system on Windows, for now a stub: every call fails with ENOSYS
// ("Function not implemented"), so that the Windows program links and runs
// up to its first file, which it then reports as any failed file operation.
// It stands in the class the file system's header names for the host's real
// file system until the file system takes the program's own terms; then its
// Windows form takes the wide Windows calls.
#include <cerrno>

#include "services/file_system.h"

namespace quiv {

namespace {

// The failure of every call.
int NotYet() {
  errno = ENOSYS;
  return -1;
}

}  // namespace

int PosixFileSystem::Open(const std::string&, int, mode_t) { return NotYet(); }
ssize_t PosixFileSystem::Pread(int, void*, std::size_t, off_t) { return NotYet(); }
ssize_t PosixFileSystem::Pwrite(int, const void*, std::size_t, off_t) { return NotYet(); }
ssize_t PosixFileSystem::Read(int, void*, std::size_t) { return NotYet(); }
ssize_t PosixFileSystem::Write(int, const void*, std::size_t) { return NotYet(); }
int PosixFileSystem::Fstat(int, struct stat*) { return NotYet(); }
int PosixFileSystem::Stat(const std::string&, struct stat*) { return NotYet(); }
int PosixFileSystem::Lstat(const std::string&, struct stat*) { return NotYet(); }
int PosixFileSystem::Fsync(int) { return NotYet(); }
int PosixFileSystem::Fchmod(int, mode_t) { return NotYet(); }
int PosixFileSystem::Fchown(int, uid_t, gid_t) { return NotYet(); }
int PosixFileSystem::Flock(int, int) { return NotYet(); }
int PosixFileSystem::Dup(int) { return NotYet(); }
int PosixFileSystem::StartWriteback(int) { return NotYet(); }
int PosixFileSystem::Close(int) { return NotYet(); }
int PosixFileSystem::Unlink(const std::string&) { return NotYet(); }
int PosixFileSystem::Rename(const std::string&, const std::string&) { return NotYet(); }
int PosixFileSystem::Exchange(const std::string&, const std::string&) { return NotYet(); }
int PosixFileSystem::RenameNoReplace(const std::string&, const std::string&) { return NotYet(); }

std::optional<std::vector<std::string>> PosixFileSystem::ListDirectory(const std::string&) {
  NotYet();
  return std::nullopt;
}

std::optional<std::string> PosixFileSystem::ReadLink(const std::string&) {
  NotYet();
  return std::nullopt;
}

}  // namespace quiv
