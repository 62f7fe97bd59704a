// The file system on Windows, through the wide calls. Names arrive as the
// program's UTF-8 host paths and go to Windows as UTF-16 (a drive letter,
// `\` or `/`, long names through the `\\?\` form). A descriptor is a C
// runtime descriptor over the file's handle. Every file is opened sharing
// reading, writing and deletion with other openers, so that a new file can
// be put in place of one the program holds open, as on Linux; a file that
// another program holds open without sharing is refused with the program's
// own error kHeldByAnotherProgram, a read-only one with EACCES.
//
// What Windows has not: a swap of two names (Exchange fails with EINVAL, as
// on a file system without it, and the caller renames instead), leases
// (SetLease fails with EINVAL: the run goes on without), symbolic links as
// the program follows them (none is reported), owners and permission bits
// (no owner is known, SetOwner and SetPermissions change nothing; a file's
// read-only attribute is reported as no write permission for anyone), a
// flush of a directory (nothing to do).
//
// The run lock (LockForRun) is a byte-range lock (LockFileEx) far beyond any
// catalogue's end, so that it blocks no read or write of the file; on a
// directory, which takes no byte-range lock, it is a named semaphore of one
// count, named by the directory's identity: held by one descriptor (also
// within one program, as a lock of an open file is), and gone with the
// program that holds it, as Windows closes its handles.
//
// A file's identity (SameFile) is its volume's serial number and its 64-bit
// file index.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "services/error_text.h"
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

// The permission bits given to files as Windows reports them.
constexpr Permissions kWritable =
    kOwnerRead | kOwnerWrite | kGroupRead | kGroupWrite | kOthersRead | kOthersWrite;
constexpr Permissions kReadOnly = kOwnerRead | kGroupRead | kOthersRead;
constexpr Permissions kDirectoryPermissions = kAccessPermissions;

int FailWithWindowsError(DWORD code) {
  // A file that another program holds without sharing it: said so in
  // words of the program's own, which no errno value has.
  errno = code == ERROR_SHARING_VIOLATION ? kHeldByAnotherProgram : ErrnoOfWindowsError(code);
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

void FillInfo(const BY_HANDLE_FILE_INFORMATION& info, FileInfo* out) {
  *out = {};
  out->identity.volume = info.dwVolumeSerialNumber;
  out->identity.index =
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out->links = info.nNumberOfLinks;
  if (IsDirectory(info)) {
    out->kind = FileKind::kDirectory;
    out->permissions = kDirectoryPermissions;
  } else {
    const bool read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    out->kind = FileKind::kRegular;
    out->permissions = read_only ? kReadOnly : kWritable;
    out->size = static_cast<std::int64_t>((static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) |
                                          info.nFileSizeLow);
  }
}

int StatHandle(HANDLE handle, FileInfo* out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return FailWithLastError();
  FillInfo(info, out);
  return 0;
}

int StatPath(const std::string& path, FileInfo* out, DWORD extra_flags) {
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

int LockFileRange(HANDLE handle, RunLockRequest request) {
  OVERLAPPED where = {};
  where.Offset = kLockOffsetLow;
  where.OffsetHigh = kLockOffsetHigh;
  if (request == RunLockRequest::kRelease) {
    if (UnlockFileEx(handle, 0, 1, 0, &where)) return 0;
    return FailWithLastError();
  }
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (request == RunLockRequest::kTryExclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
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
std::ptrdiff_t Transfer(int fd, std::size_t size, const FileOffset* offset, Call call) {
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
  return static_cast<std::ptrdiff_t>(done);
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

// The file system's own name of `path` (a path as WindowsPath gives it):
// its full name after `\??\`. False when it has none.
bool NativePath(const std::wstring& path, std::wstring& native) {
  if (path.rfind(L"\\\\?\\", 0) == 0) {
    native = L"\\??\\" + path.substr(4);
    return true;
  }
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return false;
  full.resize(got);
  native = full.rfind(L"\\\\", 0) == 0 ? L"\\??\\UNC\\" + full.substr(2) : L"\\??\\" + full;
  return true;
}

// The class of SetFileInformationByHandle that renames with flags
// (FileRenameInfoEx, which MinGW-w64's headers give only for a later
// Windows version than the one built for; the call fails where it is not
// known).
constexpr auto kRenameWithFlags = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Gives the file at `from` the name `to` in one step, replacing the file
// there even while it is open (its openers keep it, nameless, until they
// close it), where the file system can: the rename of POSIX semantics of
// Windows 10 and later. The file is flushed after. False where the rename
// is refused, with nothing changed.
bool RenameOverOpenFile(const std::wstring& from, const std::wstring& to) {
  std::wstring native;
  if (!NativePath(to, native)) return false;
  const std::size_t name_bytes = native.size() * sizeof(wchar_t);
  // The name goes inside the structure, after its fixed part.
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(rename->FileName, native.data(), name_bytes);
  HANDLE file = CreateFileW(from.c_str(), DELETE | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool renamed = SetFileInformationByHandle(file, kRenameWithFlags, rename,
                                                  static_cast<DWORD>(buffer.size())) != 0;
  if (renamed) FlushFileBuffers(file);
  CloseHandle(file);
  return renamed;
}

}  // namespace

int HostFileSystem::Open(const std::string& path, const OpenOptions& options) {
  std::wstring wide;
  if (!WindowsPath(path, wide)) return -1;
  DWORD access = 0;
  switch (options.access) {
    case Access::kRead:
      access = GENERIC_READ;
      break;
    case Access::kWrite:
      access = GENERIC_WRITE;
      break;
    case Access::kReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  DWORD disposition = OPEN_EXISTING;
  if (options.creation == Creation::kExclusive) disposition = CREATE_NEW;
  if (options.creation == Creation::kEmptied) disposition = OPEN_ALWAYS;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (options.must_be_directory) {
    access = FILE_READ_ATTRIBUTES;
    attributes |= FILE_FLAG_BACKUP_SEMANTICS;
  }
  if (options.no_follow || options.creation == Creation::kExclusive) {
    attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
  }
  HANDLE handle =
      CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A directory opened as a file is refused as a directory, as on a POSIX
    // host, not for want of access (which would have the caller try another
    // access).
    const DWORD found = GetFileAttributesW(wide.c_str());
    if (code == ERROR_ACCESS_DENIED && found != INVALID_FILE_ATTRIBUTES &&
        (found & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;
      return -1;
    }
    return FailWithWindowsError(code);
  }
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
  if (options.must_be_directory && !IsDirectory(info)) {
    CloseHandle(handle);
    errno = ENOTDIR;
    return -1;
  }
  if (disposition == OPEN_ALWAYS && !SetEndOfFile(handle)) {
    const DWORD code = GetLastError();
    CloseHandle(handle);
    return FailWithWindowsError(code);
  }
  return AdoptHandle(handle);
}

std::ptrdiff_t HostFileSystem::ReadAt(int fd, void* buffer, std::size_t size, FileOffset offset) {
  return Transfer(fd, size, &offset, [&](HANDLE handle, DWORD count, DWORD* done, OVERLAPPED* at) {
    return ReadFile(handle, buffer, count, done, at) != 0;
  });
}

std::ptrdiff_t HostFileSystem::WriteAt(int fd, const void* buffer, std::size_t size,
                                       FileOffset offset) {
  return Transfer(fd, size, &offset, [&](HANDLE handle, DWORD count, DWORD* done, OVERLAPPED* at) {
    return WriteFile(handle, buffer, count, done, at) != 0;
  });
}

std::ptrdiff_t HostFileSystem::Read(int fd, void* buffer, std::size_t size) {
  return Transfer(fd, size, nullptr, [&](HANDLE handle, DWORD count, DWORD* done, OVERLAPPED*) {
    return ReadFile(handle, buffer, count, done, nullptr) != 0;
  });
}

std::ptrdiff_t HostFileSystem::Write(int fd, const void* buffer, std::size_t size) {
  return Transfer(fd, size, nullptr, [&](HANDLE handle, DWORD count, DWORD* done, OVERLAPPED*) {
    return WriteFile(handle, buffer, count, done, nullptr) != 0;
  });
}

int HostFileSystem::Examine(int fd, FileInfo* info) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  return StatHandle(handle, info);
}

int HostFileSystem::ExaminePath(const std::string& path, FileInfo* info) {
  return StatPath(path, info, 0);
}

int HostFileSystem::ExamineEntry(const std::string& path, FileInfo* info) {
  return StatPath(path, info, FILE_FLAG_OPEN_REPARSE_POINT);
}

int HostFileSystem::Flush(int fd) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return FailWithLastError();
  if (IsDirectory(info)) return 0;  // a directory's entries go to disk with its files
  if (!FlushFileBuffers(handle)) return FailWithLastError();
  return 0;
}

int HostFileSystem::SetPermissions(int, Permissions) { return 0; }
int HostFileSystem::SetOwner(int, std::optional<UserId>, std::optional<GroupId>) { return 0; }

int HostFileSystem::LockForRun(int fd, RunLockRequest request) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return FailWithLastError();
  if (!IsDirectory(info)) return LockFileRange(handle, request);
  if (request == RunLockRequest::kRelease) {
    DirectoryLocks::Of().Release(fd);
    return 0;
  }
  return DirectoryLocks::Of().Take(fd, info);
}

int HostFileSystem::Duplicate(int fd) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  HANDLE copy = nullptr;
  HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, handle, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return FailWithLastError();
  }
  return AdoptHandle(copy);
}

int HostFileSystem::StartWriteback(int) { return 0; }

int HostFileSystem::Close(int fd) {
  DirectoryLocks::Of().Release(fd);
  return _close(fd);
}

int HostFileSystem::Remove(const std::string& path) {
  std::wstring wide;
  if (!WindowsPath(path, wide)) return -1;
  if (!DeleteFileW(wide.c_str())) return FailWithLastError();
  return 0;
}

int HostFileSystem::Rename(const std::string& from, const std::string& to) {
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
  // replaces), and a plain rename replaces no open file. The rename of
  // POSIX semantics does, where the file system has it.
  if (RenameOverOpenFile(wide_from, wide_to)) return 0;
  // Otherwise an open file shared for deletion can still be renamed: it
  // steps aside, the new one takes its name, and the one aside goes when
  // its last opener closes it.
  const std::wstring aside = wide_to + L".~" + std::to_wstring(GetCurrentProcessId());
  if (!MoveFileExW(wide_to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
    // Held by another program that shares it with nobody: said so.
    const DWORD aside_failure = GetLastError();
    return FailWithWindowsError(aside_failure == ERROR_SHARING_VIOLATION ? aside_failure : code);
  }
  if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD failure = GetLastError();
    MoveFileExW(aside.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH);
    return FailWithWindowsError(failure);
  }
  DeleteFileW(aside.c_str());
  return 0;
}

int HostFileSystem::Exchange(const std::string&, const std::string&) {
  errno = EINVAL;
  return -1;
}

int HostFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  std::wstring wide_from, wide_to;
  if (!WindowsPath(from, wide_from) || !WindowsPath(to, wide_to)) return -1;
  if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return FailWithLastError();
  }
  return 0;
}

int HostFileSystem::SetLease(int, Lease) {
  errno = EINVAL;
  return -1;
}

int HostFileSystem::GetLease(int, Lease* lease) {
  *lease = Lease::kNone;
  return 0;
}

std::optional<UserId> HostFileSystem::CurrentUser() { return std::nullopt; }

long HostFileSystem::ProcessNumber() { return static_cast<long>(GetCurrentProcessId()); }

std::optional<std::vector<std::string>> HostFileSystem::ListDirectory(const std::string& path) {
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

std::optional<std::string> HostFileSystem::ReadLink(const std::string&) {
  errno = EINVAL;
  return std::nullopt;
}

}  // namespace quiv
