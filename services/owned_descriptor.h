// An open descriptor owned by one object: closed through its file system,
// quietly, when the owner goes. For descriptors that a failure may abandon
// half way through a job.
#ifndef QUIVSORT_SERVICES_OWNED_DESCRIPTOR_H_
#define QUIVSORT_SERVICES_OWNED_DESCRIPTOR_H_

#include "services/file_system.h"

namespace quiv {

class OwnedDescriptor {
 public:
  // Takes `fd` (-1 for none); `file_system` must outlive the owner.
  OwnedDescriptor(FileSystem& file_system, int fd) : file_system_(file_system), fd_(fd) {}
  ~OwnedDescriptor() {
    if (fd_ >= 0) file_system_.Close(fd_);
  }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

  int fd() const { return fd_; }

  // Gives the descriptor up to the caller, who closes it from now on.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes now; false (with errno set) when the close fails. The descriptor
  // is given up either way.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return file_system_.Close(fd) == 0;
  }

 private:
  FileSystem& file_system_;
  int fd_;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_OWNED_DESCRIPTOR_H_
