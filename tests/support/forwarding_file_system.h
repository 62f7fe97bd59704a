// A FileSystem that passes every call on, unchanged, to another one: the
// base of test doubles, which override only the calls they change and reach
// the wrapped file system through the base's own calls.
#ifndef QUIVSORT_TESTS_SUPPORT_FORWARDING_FILE_SYSTEM_H_
#define QUIVSORT_TESTS_SUPPORT_FORWARDING_FILE_SYSTEM_H_

#include "services/file_system.h"

namespace quiv {

// Stands between a caller and another file system: each override hands its arguments to the same
// method of the wrapped object and returns the result as it came. It keeps no state but the
// reference, so wrappers can be stacked, and a descriptor has the same number at every layer. An
// override in a derived class sees only calls made through the outer object, not those the wrapped
// one makes on itself.
class ForwardingFileSystem : public FileSystem {
 public:
  // `inner` must outlive this object.
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  int Open(const std::string& path, const OpenOptions& options) override {
    return inner_.Open(path, options);
  }
  // A count below `size` comes back as it is; nothing here repeats the call to complete the
  // transfer.
  std::ptrdiff_t ReadAt(int fd, void* buffer, std::size_t size, FileOffset offset) override {
    return inner_.ReadAt(fd, buffer, size, offset);
  }
  std::ptrdiff_t WriteAt(int fd, const void* buffer, std::size_t size, FileOffset offset) override {
    return inner_.WriteAt(fd, buffer, size, offset);
  }
  std::ptrdiff_t Read(int fd, void* buffer, std::size_t size) override {
    return inner_.Read(fd, buffer, size);
  }
  std::ptrdiff_t Write(int fd, const void* buffer, std::size_t size) override {
    return inner_.Write(fd, buffer, size);
  }
  int Examine(int fd, FileInfo* info) override { return inner_.Examine(fd, info); }
  int ExaminePath(const std::string& path, FileInfo* info) override {
    return inner_.ExaminePath(path, info);
  }
  int ExamineEntry(const std::string& path, FileInfo* info) override {
    return inner_.ExamineEntry(path, info);
  }
  int Flush(int fd) override { return inner_.Flush(fd); }
  int SetPermissions(int fd, Permissions permissions) override {
    return inner_.SetPermissions(fd, permissions);
  }
  // An empty `owner` or `group` stays empty on its way through.
  int SetOwner(int fd, std::optional<UserId> owner, std::optional<GroupId> group) override {
    return inner_.SetOwner(fd, owner, group);
  }
  int LockForRun(int fd, RunLockRequest request) override { return inner_.LockForRun(fd, request); }
  int Duplicate(int fd) override { return inner_.Duplicate(fd); }
  int StartWriteback(int fd) override { return inner_.StartWriteback(fd); }
  int Close(int fd) override { return inner_.Close(fd); }
  int Remove(const std::string& path) override { return inner_.Remove(path); }
  int Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  int Exchange(const std::string& first, const std::string& second) override {
    return inner_.Exchange(first, second);
  }
  // Each of the three renaming calls goes to its own counterpart, so a double that overrides
  // Rename alone does not see Exchange or RenameNoReplace.
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return inner_.RenameNoReplace(from, to);
  }
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
    return inner_.ListDirectory(path);
  }
  std::optional<std::string> ReadLink(const std::string& path) override {
    return inner_.ReadLink(path);
  }
  // LeaseWatch takes a result of 0 for a granted lease, so the result must come back unaltered.
  int SetLease(int fd, Lease lease) override { return inner_.SetLease(fd, lease); }
  int GetLease(int fd, Lease* lease) override { return inner_.GetLease(fd, lease); }
  std::optional<UserId> CurrentUser() override { return inner_.CurrentUser(); }
  long ProcessNumber() override { return inner_.ProcessNumber(); }

 private:
  // Not owned, and private: a derived class gets to it only by qualified calls such as
  // ForwardingFileSystem::SetLease, since an unqualified one would re-enter its own override.
  FileSystem& inner_;
};

}  // namespace quiv

#endif  // QUIVSORT_TESTS_SUPPORT_FORWARDING_FILE_SYSTEM_H_
