// The program's one door to the host file system. Every file operation of
// the program goes through a FileSystem, so that tests can make any single
// operation fail. Its terms are the program's own: an open asks for an
// access and what to do about the file at the name, an examined file is a
// FileInfo, the run lock and the write lease are kinds of their own. Each
// host has a form of it, in a file of its own (the POSIX calls, the wide
// Windows calls), chosen when the program is built.
//
// Every call returns -1 (or a negative count, or nothing) and sets errno on
// failure, and never throws: errno is the C runtime's value on every host,
// so that a cause prints the same text for the same failure, or one of the
// program's own errors (services/error_text.h) where the runtime has none
// that tells what happened. Descriptors are the C runtime's ints; none is
// inherited by a program started from this one.
#ifndef QUIVSORT_SERVICES_FILE_SYSTEM_H_
#define QUIVSORT_SERVICES_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quiv {

// A place in a file, in bytes from its start.
using FileOffset = std::int64_t;

// How an open file may be used.
enum class Access { kRead, kWrite, kReadWrite };

// What an open does about the file at the name.
enum class Creation {
  // Opens the file that stands there; fails with ENOENT when none does.
  kExisting,
  // Creates a new file, which only its owner may read and write; fails with
  // EEXIST when anything stands at the name (a symbolic link included,
  // which is never followed).
  kExclusive,
  // Opens the file that stands there and empties it, or creates one that
  // everybody may read and write, less what the host's file creation mask
  // takes away.
  kEmptied,
};

struct OpenOptions {
  Access access = Access::kRead;
  Creation creation = Creation::kExisting;
  // Fails with ENOTDIR unless the name is a directory. A directory is
  // opened only to be locked or flushed.
  bool must_be_directory = false;
  // Fails (ELOOP) where the last part of the name is a symbolic link,
  // instead of following it.
  bool no_follow = false;
};

// The permission bits of a file: who may read, write or search it, and the
// sticky bit of a shared directory (whose files only their owners, the
// directory's owner and the superuser may rename or remove).
using Permissions = std::uint32_t;
inline constexpr Permissions kOwnerRead = 0400;
inline constexpr Permissions kOwnerWrite = 0200;
inline constexpr Permissions kOwnerExecute = 0100;
inline constexpr Permissions kGroupRead = 040;
inline constexpr Permissions kGroupWrite = 020;
inline constexpr Permissions kGroupExecute = 010;
inline constexpr Permissions kOthersRead = 04;
inline constexpr Permissions kOthersWrite = 02;
inline constexpr Permissions kOthersExecute = 01;
inline constexpr Permissions kSticky = 01000;
// Every bit of who may read, write or search it.
inline constexpr Permissions kAccessPermissions = 0777;
// Every bit the file system reports and takes.
inline constexpr Permissions kAllPermissions = kAccessPermissions | kSticky;
inline constexpr Permissions kAnyoneWrites = kOwnerWrite | kGroupWrite | kOthersWrite;

// A user or group of the host, by number.
using UserId = std::uint32_t;
using GroupId = std::uint32_t;
// The user who may do anything.
inline constexpr UserId kSuperUser = 0;

enum class FileKind { kRegular, kDirectory, kLink, kOther };

// What tells one file from every other: its volume and its number there.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file as examined.
struct FileInfo {
  FileKind kind = FileKind::kOther;
  // Its length in bytes (0 for a directory).
  std::int64_t size = 0;
  FileIdentity identity;
  Permissions permissions = 0;
  // Its owner and group; nothing where the host does not tell them.
  std::optional<UserId> owner;
  std::optional<GroupId> group;
  // The names it has.
  std::uint64_t links = 0;
};

// Whether two examined files are one file, whatever the names they were
// reached by.
inline bool SameFile(const FileInfo& a, const FileInfo& b) { return a.identity == b.identity; }

// What the run lock of an open file is asked for. The lock is held by the
// descriptor it was taken through until that is closed (with the open
// file's other descriptors, where the host shares it with them), and goes
// when the program dies. Another open of the same file does not share it,
// in this program or another.
enum class RunLockRequest {
  kTryExclusive,  // held by this open file alone; EWOULDBLOCK while another holds it
  kTryShared,     // held beside other shared holders; EWOULDBLOCK while one holds it alone
  kRelease,
};

// A lease on an open file: its holder learns when another open of the file
// begins.
enum class Lease { kNone, kRead, kWrite };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens `path` as `options` asks; returns a descriptor.
  virtual int Open(const std::string& path, const OpenOptions& options) = 0;
  // Reads (writes) at most `size` bytes at `offset`, without moving the
  // file's position; returns the count done, 0 at the end of the file.
  virtual std::ptrdiff_t ReadAt(int fd, void* buffer, std::size_t size, FileOffset offset) = 0;
  virtual std::ptrdiff_t WriteAt(int fd, const void* buffer, std::size_t size,
                                 FileOffset offset) = 0;
  // Reads (writes) at most `size` bytes at the file's position, which moves
  // past them; returns the count done, 0 at the end of the file.
  virtual std::ptrdiff_t Read(int fd, void* buffer, std::size_t size) = 0;
  virtual std::ptrdiff_t Write(int fd, const void* buffer, std::size_t size) = 0;
  // Examines the open file of `fd`.
  virtual int Examine(int fd, FileInfo* info) = 0;
  // Examines the file at `path`, following symbolic links.
  virtual int ExaminePath(const std::string& path, FileInfo* info) = 0;
  // Examines what stands at `path` itself: a symbolic link there is a link.
  virtual int ExamineEntry(const std::string& path, FileInfo* info) = 0;
  // Writes the file's data to disk and waits for it. For a directory, its
  // entries (nothing to do where the host writes them with its files).
  virtual int Flush(int fd) = 0;
  // Gives the file exactly `permissions` (nothing where the host has none
  // of its own).
  virtual int SetPermissions(int fd, Permissions permissions) = 0;
  // Gives the file `owner` and `group`; nothing for either leaves it as it
  // is (and nothing changes where the host does not tell owners).
  virtual int SetOwner(int fd, std::optional<UserId> owner, std::optional<GroupId> group) = 0;
  // Takes or lets go the run lock of the open file, never waiting.
  virtual int LockForRun(int fd, RunLockRequest request) = 0;
  // A second descriptor of the same open file.
  virtual int Duplicate(int fd) = 0;
  // Starts writing the file's data to disk without waiting, so that a
  // later Flush finds less to do. A hint only: it guarantees nothing, and
  // its failure means nothing.
  virtual int StartWriteback(int fd) = 0;
  // Lets the descriptor go, also when it reports a failure (a write lost).
  virtual int Close(int fd) = 0;
  // Removes the name `path` (not a directory).
  virtual int Remove(const std::string& path) = 0;
  // Gives the file at `from` the name `to`, in one step, replacing what
  // stands there.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Swaps the files at two names in one step: each name then leads to the
  // file that the other led to. Fails with ENOENT when either name holds
  // nothing, and with EINVAL where the file system cannot swap.
  virtual int Exchange(const std::string& first, const std::string& second) = 0;
  // Rename, but only while nothing stands at `to`: fails with EEXIST
  // otherwise, and with EINVAL where the file system cannot make sure of
  // that.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  // The names in directory `path` (without "." and ".."), or nothing.
  virtual std::optional<std::vector<std::string>> ListDirectory(const std::string& path) = 0;
  // The target of the symbolic link `path`, or nothing.
  virtual std::optional<std::string> ReadLink(const std::string& path) = 0;
  // Takes a lease of `lease` on the open file of `fd`, or lets it go
  // (Lease::kNone). A write lease is granted only while no other open file
  // of the same file exists, in any process, only to its owner or a holder
  // of the right to lease any file, and only on a file system that has
  // leases (EINVAL where it has none). Whoever then begins to open the file
  // waits until the lease is let go (at most the host's lease break time).
  // The holder is told nothing that could end the program: it learns of
  // the open by asking (GetLease).
  virtual int SetLease(int fd, Lease lease) = 0;
  // The lease that the open file of `fd` holds. While another program's
  // open is breaking it, the lease it must come down to: none, or a read
  // lease for an open that only reads.
  virtual int GetLease(int fd, Lease* lease) = 0;
  // The user the program runs as; nothing where the host does not tell
  // owners (and then no file's owner is known either).
  virtual std::optional<UserId> CurrentUser() = 0;
  // The number of this program's process, which no other running program
  // has.
  virtual long ProcessNumber() = 0;
};

// The host's own file system.
class HostFileSystem : public FileSystem {
 public:
  int Open(const std::string& path, const OpenOptions& options) override;
  std::ptrdiff_t ReadAt(int fd, void* buffer, std::size_t size, FileOffset offset) override;
  std::ptrdiff_t WriteAt(int fd, const void* buffer, std::size_t size, FileOffset offset) override;
  std::ptrdiff_t Read(int fd, void* buffer, std::size_t size) override;
  std::ptrdiff_t Write(int fd, const void* buffer, std::size_t size) override;
  int Examine(int fd, FileInfo* info) override;
  int ExaminePath(const std::string& path, FileInfo* info) override;
  int ExamineEntry(const std::string& path, FileInfo* info) override;
  int Flush(int fd) override;
  int SetPermissions(int fd, Permissions permissions) override;
  int SetOwner(int fd, std::optional<UserId> owner, std::optional<GroupId> group) override;
  int LockForRun(int fd, RunLockRequest request) override;
  int Duplicate(int fd) override;
  int StartWriteback(int fd) override;
  int Close(int fd) override;
  int Remove(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Exchange(const std::string& first, const std::string& second) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override;
  std::optional<std::string> ReadLink(const std::string& path) override;
  int SetLease(int fd, Lease lease) override;
  int GetLease(int fd, Lease* lease) override;
  std::optional<UserId> CurrentUser() override;
  long ProcessNumber() override;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_FILE_SYSTEM_H_
