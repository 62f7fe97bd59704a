// A file system for tests that notes the descriptor on which a run was
// granted its write lease, so that a test acting as another program can see
// whether the run holds the lease at a step, and whether its own open is
// breaking it.
#ifndef QUIVSORT_TESTS_SUPPORT_LEASE_WATCH_H_
#define QUIVSORT_TESTS_SUPPORT_LEASE_WATCH_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/support/forwarding_file_system.h"
#include "tests/test_files.h"

namespace quiv {

class LeaseWatch : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  int SetLease(int fd, Lease lease) override {
    const int result = ForwardingFileSystem::SetLease(fd, lease);
    if (result == 0 && lease == Lease::kWrite) fd_ = fd;
    return result;
  }

  // Whether a write lease was granted and stands unbroken now (asked of the
  // wrapped file system directly, so a counting one outside sees nothing).
  bool Held() {
    Lease lease = Lease::kNone;
    return fd_ >= 0 && ForwardingFileSystem::GetLease(fd_, &lease) == 0 && lease == Lease::kWrite;
  }

  // The bytes of the file at `path`, or nothing when no file is there. A
  // test's own open of the leased file would wait on the lease for good (its
  // holder is the test process), so that file is read through the run's
  // descriptor instead.
  std::optional<std::string> Contents(const std::string& path) {
    struct stat named, leased;
    if (::lstat(path.c_str(), &named) != 0) return std::nullopt;
    if (fd_ < 0 || ::fstat(fd_, &leased) != 0 || named.st_dev != leased.st_dev ||
        named.st_ino != leased.st_ino) {
      return testing::ReadFile(path);
    }
    std::string bytes(static_cast<std::size_t>(leased.st_size), '\0');
    const ssize_t read = ::pread(fd_, bytes.data(), bytes.size(), 0);
    bytes.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
    return bytes;
  }

 private:
  int fd_ = -1;
};

}  // namespace quiv

#endif  // QUIVSORT_TESTS_SUPPORT_LEASE_WATCH_H_
