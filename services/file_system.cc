// The file system on a POSIX host: the program's terms as the POSIX calls.
#include "services/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quiv {

namespace {

// Repeats `call` while a signal interrupts it, so callers see a result or a real failure. errno is
// looked at only after a negative result, since a successful call may leave an old EINTR there.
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

// The program's permission bits are the host's own.
static_assert(kOwnerRead == S_IRUSR && kOwnerWrite == S_IWUSR && kOwnerExecute == S_IXUSR);
// Examined and SetPermissions cast between the two sets of bits without translating them, so a
// host with other values must fail to compile here.
static_assert(kGroupRead == S_IRGRP && kGroupWrite == S_IWGRP && kGroupExecute == S_IXGRP);
static_assert(kOthersRead == S_IROTH && kOthersWrite == S_IWOTH && kOthersExecute == S_IXOTH);
static_assert(kSticky == S_ISVTX);

// A new file of Creation::kExclusive, and one of Creation::kEmptied (less
// the umask).
constexpr mode_t kPrivateFileMode = S_IRUSR | S_IWUSR;
// With a umask of 022, for example, 0666 becomes 0644.
constexpr mode_t kSharedFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

int OpenFlags(const OpenOptions& options) {
  // Set in the open itself: a later fcntl would leave a moment in which a program started by
  // another thread inherits the descriptor.
  int flags = O_CLOEXEC;
  switch (options.access) {
    case Access::kRead:
      flags |= O_RDONLY;
      break;
    case Access::kWrite:
      flags |= O_WRONLY;
      break;
    case Access::kReadWrite:
      flags |= O_RDWR;
      break;
  }
  switch (options.creation) {
    case Creation::kExisting:
      break;
    case Creation::kExclusive:
      // O_CREAT with O_EXCL makes the check for an existing name and the creation one step, so no
      // other program's file can slip in between.
      flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    case Creation::kEmptied:
      flags |= O_CREAT | O_TRUNC;
      break;
  }
  if (options.must_be_directory) flags |= O_DIRECTORY;
  if (options.no_follow) flags |= O_NOFOLLOW;
  return flags;
}

// Of the three examining calls, ExamineEntry is the one that can meet a link, as its lstat does
// not follow it. Pipes, sockets and devices come out as kOther.
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

// `result` (a stat call's), with `status` as a FileInfo in `info` when it
// is 0.
int Examined(int result, const struct stat& status, FileInfo* info) {
  // On failure `info` stays untouched and the stat call's errno stands for the caller.
  if (result != 0) return result;
  info->kind = KindOf(status.st_mode);
  info->size = status.st_size;
  info->identity = {static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino)};
  // The mask drops the file type and the set-user-ID and set-group-ID bits: a mode of 0104755
  // becomes 0755.
  info->permissions = static_cast<Permissions>(status.st_mode) & kAllPermissions;
  info->owner = status.st_uid;
  info->group = status.st_gid;
  info->links = status.st_nlink;
  return 0;
}

// kNone leaves the switch for the final return, F_UNLCK, which lets a lease go.
int LeaseType(Lease lease) {
  switch (lease) {
    case Lease::kRead:
      return F_RDLCK;
    case Lease::kWrite:
      return F_WRLCK;
    case Lease::kNone:
      break;
  }
  return F_UNLCK;
}

}  // namespace

int HostFileSystem::Open(const std::string& path, const OpenOptions& options) {
  // Stays 0 for kExisting, where open gets no O_CREAT and ignores the mode.
  mode_t mode = 0;
  if (options.creation == Creation::kExclusive) mode = kPrivateFileMode;
  if (options.creation == Creation::kEmptied) mode = kSharedFileMode;
  const int flags = OpenFlags(options);
  return RetryOnInterrupt([&] { return ::open(path.c_str(), flags, mode); });
}

std::ptrdiff_t HostFileSystem::ReadAt(int fd, void* buffer, std::size_t size, FileOffset offset) {
  // A count below `size` is passed on as it is; the retry covers only a call interrupted before it
  // moved a byte.
  return RetryOnInterrupt([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
}

std::ptrdiff_t HostFileSystem::WriteAt(int fd, const void* buffer, std::size_t size,
                                       FileOffset offset) {
  return RetryOnInterrupt([&] { return ::pwrite(fd, buffer, size, static_cast<off_t>(offset)); });
}

std::ptrdiff_t HostFileSystem::Read(int fd, void* buffer, std::size_t size) {
  return RetryOnInterrupt([&] { return ::read(fd, buffer, size); });
}

std::ptrdiff_t HostFileSystem::Write(int fd, const void* buffer, std::size_t size) {
  // A signal that comes after some bytes went out gives a short count, not EINTR, so the retry
  // writes nothing twice. Writing the rest is left to the caller.
  return RetryOnInterrupt([&] { return ::write(fd, buffer, size); });
}

int HostFileSystem::Examine(int fd, FileInfo* info) {
  struct stat status;
  return Examined(::fstat(fd, &status), status, info);
}

int HostFileSystem::ExaminePath(const std::string& path, FileInfo* info) {
  struct stat status;
  return Examined(::stat(path.c_str(), &status), status, info);
}

int HostFileSystem::ExamineEntry(const std::string& path, FileInfo* info) {
  struct stat status;
  return Examined(::lstat(path.c_str(), &status), status, info);
}

int HostFileSystem::Flush(int fd) {
  return RetryOnInterrupt([&] { return ::fsync(fd); });
}

int HostFileSystem::SetPermissions(int fd, Permissions permissions) {
  return ::fchmod(fd, static_cast<mode_t>(permissions & kAllPermissions));
}

int HostFileSystem::SetOwner(int fd, std::optional<UserId> owner, std::optional<GroupId> group) {
  // An id of -1 tells fchown to leave that one unchanged.
  return ::fchown(fd, owner ? static_cast<uid_t>(*owner) : static_cast<uid_t>(-1),
                  group ? static_cast<gid_t>(*group) : static_cast<gid_t>(-1));
}

int HostFileSystem::LockForRun(int fd, RunLockRequest request) {
  int operation = LOCK_UN;
  if (request == RunLockRequest::kTryExclusive) operation = LOCK_EX | LOCK_NB;
  if (request == RunLockRequest::kTryShared) operation = LOCK_SH | LOCK_NB;
  // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK, which the retry passes on.
  // Asking for the other kind while holding one converts the lock, but not in one step: the old
  // lock goes first, so a failed conversion can lose it.
  return RetryOnInterrupt([&] { return ::flock(fd, operation); });
}

// Unlike plain dup, this sets close-on-exec on the copy. Both descriptors share one file position
// and one flock lock.
int HostFileSystem::Duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

int HostFileSystem::StartWriteback(int fd) {
  // Offset 0 with length 0 means the whole file. File metadata is not written, so this cannot
  // stand in for Flush.
  return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// Not retried on EINTR: Linux has already released the descriptor by then, and a second close
// could hit a file that another thread has just opened under the same number.
int HostFileSystem::Close(int fd) { return ::close(fd); }

int HostFileSystem::Remove(const std::string& path) { return ::unlink(path.c_str()); }

int HostFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int HostFileSystem::Exchange(const std::string& first, const std::string& second) {
  // AT_FDCWD resolves relative names against the current directory, as plain rename does.
  return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE);
}

int HostFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

std::optional<std::vector<std::string>> HostFileSystem::ListDirectory(const std::string& path) {
  // An empty path is taken as the current directory; opendir itself would fail on it with ENOENT.
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // must start from 0.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  // Kept before closedir, which may overwrite errno.
  int saved = errno;
  ::closedir(dir);
  if (saved != 0) {
    errno = saved;
    return std::nullopt;
  }
  return names;
}

std::optional<std::string> HostFileSystem::ReadLink(const std::string& path) {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
  if (length < 0) return std::nullopt;
  // readlink adds no terminating zero, so the string is built from the returned length.
  return std::string(buffer, static_cast<std::size_t>(length));
}

int HostFileSystem::SetLease(int fd, Lease lease) {
  // The signal is chosen before the lease is taken, so that no break can be announced by the
  // default SIGIO, which would end the program. Letting a lease go needs no signal.
  if (lease != Lease::kNone && ::fcntl(fd, F_SETSIG, kLeaseNoticeSignal) != 0) return -1;
  return ::fcntl(fd, F_SETLEASE, LeaseType(lease));
}

int HostFileSystem::GetLease(int fd, Lease* lease) {
  // During a break the kernel reports the type to come down to: a write lease holder that reads
  // F_UNLCK or F_RDLCK here has another open waiting.
  const int type = ::fcntl(fd, F_GETLEASE);
  if (type < 0) return -1;
  *lease = type == F_WRLCK ? Lease::kWrite : type == F_RDLCK ? Lease::kRead : Lease::kNone;
  return 0;
}

// The effective user, whose rights the kernel applies to file access, which may differ from the
// user who started the program.
std::optional<UserId> HostFileSystem::CurrentUser() { return ::geteuid(); }

long HostFileSystem::ProcessNumber() { return ::getpid(); }

}  // namespace quiv
