// The program's one door to the host file system. Every file operation of
// the program goes through a FileSystem, so that tests can make any single
// operation fail. Calls behave like the POSIX calls they are named after:
// they return -1 (or a negative count) and set errno on failure, and never
// throw.
#ifndef QUIVSORT_SERVICES_FILE_SYSTEM_H_
#define QUIVSORT_SERVICES_FILE_SYSTEM_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quiv {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) = 0;
  virtual ssize_t Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) = 0;
  virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t Write(int fd, const void* buffer, std::size_t size) = 0;
  virtual int Fstat(int fd, struct stat* info) = 0;
  virtual int Stat(const std::string& path, struct stat* info) = 0;
  virtual int Lstat(const std::string& path, struct stat* info) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Fchmod(int fd, mode_t mode) = 0;
  virtual int Fchown(int fd, uid_t owner, gid_t group) = 0;
  // flock(2): an advisory lock on the open file, released by the kernel when
  // the last descriptor of that open file is closed (also when the program
  // dies).
  virtual int Flock(int fd, int operation) = 0;
  // A second descriptor of the same open file (close-on-exec).
  virtual int Dup(int fd) = 0;
  // Starts writing the file's dirty pages to disk without waiting
  // (sync_file_range), so that a later Fsync finds less to do. A hint only:
  // it guarantees nothing, and its failure means nothing.
  virtual int StartWriteback(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Swaps the files at two names atomically (renameat2 RENAME_EXCHANGE):
  // each name then leads to the file that the other led to. Fails with
  // ENOENT when either name holds nothing, and with EINVAL where the file
  // system cannot swap.
  virtual int Exchange(const std::string& first, const std::string& second) = 0;
  // Rename, but only while nothing stands at `to` (renameat2
  // RENAME_NOREPLACE): fails with EEXIST otherwise, and with EINVAL where
  // the file system cannot make sure of that.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  // The names in directory `path` (without "." and ".."), or nothing with
  // errno set.
  virtual std::optional<std::vector<std::string>> ListDirectory(const std::string& path) = 0;
  // The target of the symbolic link `path`, or nothing with errno set.
  virtual std::optional<std::string> ReadLink(const std::string& path) = 0;
  // Takes a lease of `type` (F_RDLCK, F_WRLCK) on the open file of `fd`, or
  // lets it go (F_UNLCK), as fcntl F_SETLEASE does. A write lease is granted
  // only while no other open file of the same file exists, in any process,
  // and only to its owner or a holder of CAP_LEASE, on a file system that
  // has leases. Whoever then begins to open the file waits until the lease is
  // let go (at most the kernel's lease break time). The kernel's notice of
  // that to the holder is sent as SIGURG, whose default is to be ignored,
  // not as SIGIO, which would end the program: the holder learns of it by
  // asking (GetLease).
  virtual int SetLease(int fd, int type) = 0;
  // The lease that the open file of `fd` holds (fcntl F_GETLEASE): F_RDLCK,
  // F_WRLCK or F_UNLCK. While another program's open is breaking it, the
  // type it must come down to: F_UNLCK, or F_RDLCK for an open that only
  // reads.
  virtual int GetLease(int fd) = 0;
};

// Whether two examined files are one file: the same device and inode,
// whatever the names they were reached by. (The Windows file system spreads
// a file's index over st_ino and st_rdev, which is the same for one file on
// every host.)
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

// The real file system.
class PosixFileSystem : public FileSystem {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) override;
  ssize_t Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) override;
  ssize_t Read(int fd, void* buffer, std::size_t size) override;
  ssize_t Write(int fd, const void* buffer, std::size_t size) override;
  int Fstat(int fd, struct stat* info) override;
  int Stat(const std::string& path, struct stat* info) override;
  int Lstat(const std::string& path, struct stat* info) override;
  int Fsync(int fd) override;
  int Fchmod(int fd, mode_t mode) override;
  int Fchown(int fd, uid_t owner, gid_t group) override;
  int Flock(int fd, int operation) override;
  int Dup(int fd) override;
  int StartWriteback(int fd) override;
  int Close(int fd) override;
  int Unlink(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Exchange(const std::string& first, const std::string& second) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override;
  std::optional<std::string> ReadLink(const std::string& path) override;
  int SetLease(int fd, int type) override;
  int GetLease(int fd) override;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_FILE_SYSTEM_H_
