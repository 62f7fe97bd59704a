#include "services/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quiv {

namespace {

template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

// The signal in which the kernel tells a lease holder that another program
// began to open the file: one that nothing handles and whose default is to
// be ignored.
constexpr int kLeaseNoticeSignal = SIGURG;

}  // namespace

int PosixFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  return RetryOnInterrupt([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
}

ssize_t PosixFileSystem::Pread(int fd, void* buffer, std::size_t size, off_t offset) {
  return RetryOnInterrupt([&] { return ::pread(fd, buffer, size, offset); });
}

ssize_t PosixFileSystem::Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) {
  return RetryOnInterrupt([&] { return ::pwrite(fd, buffer, size, offset); });
}

ssize_t PosixFileSystem::Read(int fd, void* buffer, std::size_t size) {
  return RetryOnInterrupt([&] { return ::read(fd, buffer, size); });
}

ssize_t PosixFileSystem::Write(int fd, const void* buffer, std::size_t size) {
  return RetryOnInterrupt([&] { return ::write(fd, buffer, size); });
}

int PosixFileSystem::Fstat(int fd, struct stat* info) { return ::fstat(fd, info); }

int PosixFileSystem::Stat(const std::string& path, struct stat* info) {
  return ::stat(path.c_str(), info);
}

int PosixFileSystem::Lstat(const std::string& path, struct stat* info) {
  return ::lstat(path.c_str(), info);
}

int PosixFileSystem::Fsync(int fd) {
  return RetryOnInterrupt([&] { return ::fsync(fd); });
}

int PosixFileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int PosixFileSystem::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int PosixFileSystem::Flock(int fd, int operation) {
  return RetryOnInterrupt([&] { return ::flock(fd, operation); });
}

int PosixFileSystem::Dup(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

int PosixFileSystem::StartWriteback(int fd) {
  return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int PosixFileSystem::Close(int fd) { return ::close(fd); }

int PosixFileSystem::Unlink(const std::string& path) { return ::unlink(path.c_str()); }

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int PosixFileSystem::Exchange(const std::string& first, const std::string& second) {
  return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE);
}

int PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

std::optional<std::vector<std::string>> PosixFileSystem::ListDirectory(const std::string& path) {
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  int saved = errno;
  ::closedir(dir);
  if (saved != 0) {
    errno = saved;
    return std::nullopt;
  }
  return names;
}

std::optional<std::string> PosixFileSystem::ReadLink(const std::string& path) {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
  if (length < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}

int PosixFileSystem::SetLease(int fd, int type) {
  if (type != F_UNLCK && ::fcntl(fd, F_SETSIG, kLeaseNoticeSignal) != 0) return -1;
  return ::fcntl(fd, F_SETLEASE, type);
}

int PosixFileSystem::GetLease(int fd) { return ::fcntl(fd, F_GETLEASE); }

}  // namespace quiv
