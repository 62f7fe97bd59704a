// A FileSystem that passes every call on, unchanged, to another one: the
// base of test doubles, which override only the calls they change and reach
// the wrapped file system through the base's own calls.
#ifndef QUIVSORT_TESTS_SUPPORT_FORWARDING_FILE_SYSTEM_H_
#define QUIVSORT_TESTS_SUPPORT_FORWARDING_FILE_SYSTEM_H_

#include "services/file_system.h"

namespace quiv {

class ForwardingFileSystem : public FileSystem {
 public:
  // `inner` must outlive this object.
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  int Open(const std::string& path, int flags, mode_t mode) override {
    return inner_.Open(path, flags, mode);
  }
  ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) override {
    return inner_.Pread(fd, buffer, size, offset);
  }
  ssize_t Pwrite(int fd, const void* buffer, std::size_t size, off_t offset) override {
    return inner_.Pwrite(fd, buffer, size, offset);
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    return inner_.Read(fd, buffer, size);
  }
  ssize_t Write(int fd, const void* buffer, std::size_t size) override {
    return inner_.Write(fd, buffer, size);
  }
  int Fstat(int fd, struct stat* info) override { return inner_.Fstat(fd, info); }
  int Stat(const std::string& path, struct stat* info) override { return inner_.Stat(path, info); }
  int Lstat(const std::string& path, struct stat* info) override {
    return inner_.Lstat(path, info);
  }
  int Fsync(int fd) override { return inner_.Fsync(fd); }
  int Fchmod(int fd, mode_t mode) override { return inner_.Fchmod(fd, mode); }
  int Fchown(int fd, uid_t owner, gid_t group) override { return inner_.Fchown(fd, owner, group); }
  int Flock(int fd, int operation) override { return inner_.Flock(fd, operation); }
  int Dup(int fd) override { return inner_.Dup(fd); }
  int StartWriteback(int fd) override { return inner_.StartWriteback(fd); }
  int Close(int fd) override { return inner_.Close(fd); }
  int Unlink(const std::string& path) override { return inner_.Unlink(path); }
  int Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  int Exchange(const std::string& first, const std::string& second) override {
    return inner_.Exchange(first, second);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return inner_.RenameNoReplace(from, to);
  }
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
    return inner_.ListDirectory(path);
  }
  std::optional<std::string> ReadLink(const std::string& path) override {
    return inner_.ReadLink(path);
  }
  int SetLease(int fd, int type) override { return inner_.SetLease(fd, type); }
  int GetLease(int fd) override { return inner_.GetLease(fd); }

 private:
  FileSystem& inner_;
};

}  // namespace quiv

#endif  // QUIVSORT_TESTS_SUPPORT_FORWARDING_FILE_SYSTEM_H_
