// The file system on Windows, through the wide calls. Names arrive as the
// program's UTF-8 host paths and go to Windows as UTF-16 (a drive letter,
// `\` or `/`, long names through the `\\?\` form). A descriptor is a C
// runtime descriptor over the file's handle. Every file is opened sharing
// reading, writing and deletion with other openers, so that a new file can
// be put in place of one the program holds open, as on Linux; a file that
// another program holds open without sharing is refused with EBUSY, a
// read-only one with EACCES.
//
// What Windows has not: a swap of two names (Exchange fails with EINVAL, as
// on a file system without it, and the caller renames instead), leases
// (SetLease fails with EINVAL: the run goes on without), symbolic links as
// the program follows them (none is reported), owners and modes (Fchown and
// Fchmod change nothing), a flush of a directory (nothing to do).
//
// The run lock (Flock) is a byte-range lock (LockFileEx) far beyond any
// catalogue's end, so that it blocks no read or write of the file; on a
// directory, which takes no byte-range lock, it is a named semaphore of one
// count, named by the directory's identity: held by one descriptor (also
// within one program, as a lock of an open file is), and gone with the
// program that holds it, as Windows closes its handles.
//
// A file's identity (SameFile) is its volume's serial number in st_dev and
// its 64-bit file index spread over st_rdev (the low 32 bits) and st_ino
// (the next 16), as far as the C runtime's stat has room.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>

#include "services/file_system.h"
#include "services/system_errors_windows.h"
#include "services/wide_text_windows.h"

namespace quiv {

namespace {

// Longest name the calls take without the `\\?\` form.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

// The run lock's byte: beyond the end of any file the program handles.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFEu;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFFu;

// The mode bits given to files as Windows reports them.
constexpr mode_t kWritableMode = 0666;
constexpr mode_t kReadOnlyMode = 0444;
constexpr mode_t kDirectoryMode = 0777;

int FailWithWindowsError(DWORD code) {
  errno = ErrnoOfWindowsError(code);
  return -1;
}

int FailWithLastError() { return FailWithWindowsError(GetLastError()); }

// The host path `path` as the wide calls take it; false with errno set when
// it cannot be one. An empty path is the current directory; a long one
// takes the `\\?\` form of its full name.
bool WindowsPath(const std::string& path, std::wstring& wide) {
  if (!ToWide(path.empty() ? std::string(".") : path, wide)) {
    errno = ENOENT;
    return false;
  }
  if (wide.find(L'\0') != std::wstring::npos) {
    errno = ENOENT;
    return false;
  }
  if (wide.size() < kShortPathLimit || wide.rfind(L"\\\\?\\", 0) == 0) return true;
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return FailWithLastError() == 0;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return FailWithLastError() == 0;
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) {
    wide = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    wide = L"\\\\?\\" + full;
  }
  return true;
}

HANDLE HandleOf(int fd) {
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1) errno = EBADF;
  return reinterpret_cast<HANDLE>(handle);
}

// A descriptor for `handle`, which it then owns; -1 with errno set (and the
// handle closed) when the runtime has none free.
int AdoptHandle(HANDLE handle) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

bool IsDirectory(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void FillStat(const BY_HANDLE_FILE_INFORMATION& info, struct stat* out) {
  *out = {};
  out->st_dev = static_cast<_dev_t>(info.dwVolumeSerialNumber);
  out->st_rdev = static_cast<_dev_t>(info.nFileIndexLow);
  out->st_ino = static_cast<_ino_t>(info.nFileIndexHigh & 0xFFFFu);
  out->st_nlink = static_cast<short>(info.nNumberOfLinks);
  if (IsDirectory(info)) {
    out->st_mode = static_cast<mode_t>(S_IFDIR | kDirectoryMode);
  } else {
    const bool read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    out->st_mode = static_cast<mode_t>(S_IFREG | (read_only ? kReadOnlyMode : kWritableMode));
    out->st_size =
        static_cast<off_t>((static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  }
}

int StatHandle(HANDLE handle, struct stat* out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return FailWithLastError();
  FillStat(info, out);
  return 0;
}

int StatPath(const std::string& path, struct stat* out, DWORD extra_flags) {
  std::wstring wide;
  if (!WindowsPath(path, wide)) return -1;
  HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | extra_flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailWithLastError();
  const int result = StatHandle(handle, out);
  const int saved = errno;
  CloseHandle(handle);
  errno = saved;
  return result;
}

// The directory locks this program holds, by descriptor: the semaphore
// each one holds. A directory's lock goes with its descriptor's close.
class DirectoryLocks {
 public:
  static DirectoryLocks& Of() {
    static DirectoryLocks locks;
    return locks;
  }

  // Takes the lock of the directory `info` for `fd`; -1 with EWOULDBLOCK
  // while another program holds it.
  int Take(int fd, const BY_HANDLE_FILE_INFORMATION& info) {
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\quivsort-directory-%08lx-%08lx%08lx",
                  info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    std::lock_guard<std::mutex> guard(mutex_);
    if (held_.count(fd) != 0) return 0;
    HANDLE lock = CreateSemaphoreW(nullptr, 1, 1, name);
    if (lock == nullptr) return FailWithLastError();
    if (WaitForSingleObject(lock, 0) != WAIT_OBJECT_0) {
      CloseHandle(lock);
      errno = EWOULDBLOCK;
      return -1;
    }
    held_[fd] = lock;
    return 0;
  }

  // Lets go the lock that `fd` holds, if any.
  void Release(int fd) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = held_.find(fd);
    if (found == held_.end()) return;
    ReleaseSemaphore(found->second, 1, nullptr);
    CloseHandle(found->second);
    held_.erase(found);
  }

 private:
  std::mutex mutex_;
  std::map<int, HANDLE> held_;
};

int LockFileRange(HANDLE handle, int operation) {
  OVERLAPPED where = {};
  where.Offset = kLockOffsetLow;
  where.OffsetHigh = kLockOffsetHigh;
  if ((operation & LOCK_UN) != 0) {
    if (UnlockFileEx(handle, 0, 1, 0, &where)) return 0;
    return FailWithLastError();
  }
  DWORD flags = (operation & LOCK_EX) != 0 ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if ((operation & LOCK_NB) != 0) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  if (LockFileEx(handle, flags, 0, 1, 0, &where)) return 0;
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return FailWithWindowsError(code);
}

// Reads or writes through `handle` at `offset`, or at the file's own
// position when there is none.
template <typename Call>
ssize_t Transfer(int fd, std::size_t size, const off_t* offset, Call call) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const DWORD count = size > static_cast<std::size_t>(INT_MAX) ? static_cast<DWORD>(INT_MAX)
                                                               : static_cast<DWORD>(size);
  OVERLAPPED where = {};
  if (offset != nullptr) {
    if (*offset < 0) {
      errno = EINVAL;
      return -1;
    }
    const auto place = static_cast<ULONGLONG>(*offset);
    where.Offset = static_cast<DWORD>(place & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(place >> 32);
  }
  DWORD done = 0;
  if (!call(handle, count, &done, offset != nullptr ? &where : nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    return FailWithWindowsError(code);
  }
  return static_cast<ssize_t>(done);
}

// Gives the last name of `path`, when a file stands there, that file's own
// spelling: a file put in place of one whose name differs only in case
// takes the name the replaced file had, not the spelling typed.
void KeepSpellingOnDisk(std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);
  const std::size_t separator = path.find_last_of(L"\\/");
  const std::size_t start = separator == std::wstring::npos ? 0 : separator + 1;
  if (path.size() - start == std::wcslen(found.cFileName)) {
    path.replace(start, std::wstring::npos, found.cFileName);
  }
}

}  // namespace

int PosixFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  std::wstring wide;
  if (!WindowsPath(path, wide)) return -1;
  DWORD access = 0;
  switch (flags & O_ACCMODE) {
    case O_RDONLY:
      access = GENERIC_READ;
      break;
    case O_WRONLY:
      access = GENERIC_WRITE;
      break;
    default:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  const bool create = (flags & O_CREAT) != 0;
  const bool truncate = (flags & O_TRUNC) != 0;
  DWORD disposition = OPEN_EXISTING;
  if (create && (flags & O_EXCL) != 0) {
    disposition = CREATE_NEW;
  } else if (create) {
    disposition = OPEN_ALWAYS;
  } else if (truncate) {
    disposition = TRUNCATE_EXISTING;
  }
  DWORD attributes = (mode & S_IWUSR) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  if ((flags & O_DIRECTORY) != 0) {
    access = FILE_READ_ATTRIBUTES;
    attributes |= FILE_FLAG_BACKUP_SEMANTICS;
  }
  if ((flags & O_NOFOLLOW) != 0) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE handle =
      CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailWithLastError();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    const DWORD code = GetLastError();
    CloseHandle(handle);
    return FailWithWindowsError(code);
  }
  // Windows refuses to write a read-only file, but a wine run by the
  // superuser may not: refused here as well.
  if ((access & GENERIC_WRITE) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      disposition != CREATE_NEW) {
    CloseHandle(handle);
    errno = EACCES;
    return -1;
  }
  if ((flags & O_DIRECTORY) != 0 && !IsDirectory(info)) {
    CloseHandle(handle);
    errno = ENOTDIR;
    return -1;
  }
  if (create && truncate && disposition == OPEN_ALWAYS && !SetEndOfFile(handle)) {
    const DWORD code = GetLastError();
    CloseHandle(handle);
    return FailWithWindowsError(code);
  }
  return AdoptHandle(handle);
}

ssize_t PosixFileSystem::Pread(int fd, void* buffer, std::size_t size, off_t offset) {
  return Transfer(fd, size, &offset, [&](HANDLE handle, DWORD count, DWORD* done, OVERLAPPED* at) {
    return ReadFile(handle, buffer, count, done, at) != 0;
  });
}

ssize_t PosixFileSystem::Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) {
  return Transfer(fd, size, &offset, [&](HANDLE handle, DWORD count, DWORD* done, OVERLAPPED* at) {
    return WriteFile(handle, buffer, count, done, at) != 0;
  });
}

ssize_t PosixFileSystem::Read(int fd, void* buffer, std::size_t size) {
  return Transfer(fd, size, nullptr, [&](HANDLE handle, DWORD count, DWORD* done, OVERLAPPED*) {
    return ReadFile(handle, buffer, count, done, nullptr) != 0;
  });
}

ssize_t PosixFileSystem::Write(int fd, const void* buffer, std::size_t size) {
  return Transfer(fd, size, nullptr, [&](HANDLE handle, DWORD count, DWORD* done, OVERLAPPED*) {
    return WriteFile(handle, buffer, count, done, nullptr) != 0;
  });
}

int PosixFileSystem::Fstat(int fd, struct stat* info) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  return StatHandle(handle, info);
}

int PosixFileSystem::Stat(const std::string& path, struct stat* info) {
  return StatPath(path, info, 0);
}

int PosixFileSystem::Lstat(const std::string& path, struct stat* info) {
  return StatPath(path, info, FILE_FLAG_OPEN_REPARSE_POINT);
}

int PosixFileSystem::Fsync(int fd) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return FailWithLastError();
  if (IsDirectory(info)) return 0;  // a directory's entries go to disk with its files
  if (!FlushFileBuffers(handle)) return FailWithLastError();
  return 0;
}

int PosixFileSystem::Fchmod(int, mode_t) { return 0; }
int PosixFileSystem::Fchown(int, uid_t, gid_t) { return 0; }

int PosixFileSystem::Flock(int fd, int operation) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return FailWithLastError();
  if (!IsDirectory(info)) return LockFileRange(handle, operation);
  if ((operation & LOCK_UN) != 0) {
    DirectoryLocks::Of().Release(fd);
    return 0;
  }
  return DirectoryLocks::Of().Take(fd, info);
}

int PosixFileSystem::Dup(int fd) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  HANDLE copy = nullptr;
  HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, handle, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return FailWithLastError();
  }
  return AdoptHandle(copy);
}

int PosixFileSystem::StartWriteback(int) { return 0; }

int PosixFileSystem::Close(int fd) {
  DirectoryLocks::Of().Release(fd);
  return _close(fd);
}

int PosixFileSystem::Unlink(const std::string& path) {
  std::wstring wide;
  if (!WindowsPath(path, wide)) return -1;
  if (!DeleteFileW(wide.c_str())) return FailWithLastError();
  return 0;
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  std::wstring wide_from, wide_to;
  if (!WindowsPath(from, wide_from) || !WindowsPath(to, wide_to)) return -1;
  KeepSpellingOnDisk(wide_to);
  if (MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  const DWORD code = GetLastError();
  if (code != ERROR_ACCESS_DENIED) return FailWithWindowsError(code);
  // The file at `to` is open (this program holds the catalogue it
  // replaces), and Windows replaces no open file by name. An open file
  // shared for deletion can still be renamed: it steps aside, the new one
  // takes its name, and the one aside goes when its last opener closes it.
  const std::wstring aside = wide_to + L".~" + std::to_wstring(GetCurrentProcessId());
  if (!MoveFileExW(wide_to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return FailWithWindowsError(code);
  }
  if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD failure = GetLastError();
    MoveFileExW(aside.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH);
    return FailWithWindowsError(failure);
  }
  DeleteFileW(aside.c_str());
  return 0;
}

int PosixFileSystem::Exchange(const std::string&, const std::string&) {
  errno = EINVAL;
  return -1;
}

int PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  std::wstring wide_from, wide_to;
  if (!WindowsPath(from, wide_from) || !WindowsPath(to, wide_to)) return -1;
  if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return FailWithLastError();
  }
  return 0;
}

int PosixFileSystem::SetLease(int, int) {
  errno = EINVAL;
  return -1;
}

int PosixFileSystem::GetLease(int) { return F_UNLCK; }

std::optional<std::vector<std::string>> PosixFileSystem::ListDirectory(const std::string& path) {
  std::wstring wide;
  if (!WindowsPath(path, wide)) return std::nullopt;
  if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
  wide += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    FailWithLastError();
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(ToUtf8(found.cFileName));
  } while (FindNextFileW(search, &found));
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) {
    FailWithWindowsError(code);
    return std::nullopt;
  }
  return names;
}

std::optional<std::string> PosixFileSystem::ReadLink(const std::string&) {
  errno = EINVAL;
  return std::nullopt;
}

}  // namespace quiv
