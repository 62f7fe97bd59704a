/*
 * Asks for the lease once, at construction, and afterwards compares what the file system reports
 * with the write lease granted then.
 */
#include "services/write_lease.h"

#include "services/run_time_error.h"

namespace quiv {

WriteLease::WriteLease(FileSystem& file_system, int fd)
    : file_system_(file_system), fd_(fd), held_(file_system.SetLease(fd, Lease::kWrite) == 0) {}

bool WriteLease::Broken() const {
  if (!held_) return false;
  Lease lease = Lease::kNone;
  if (file_system_.GetLease(fd_, &lease) != 0) {
    FailWithErrno("it cannot be told whether another program has opened it");
  }
  // A pending break already shows as a lesser lease, before the lease is given up.
  return lease != Lease::kWrite;
}

void WriteLease::FailIfBroken() const {
  if (Broken()) Fail(kOpenedDuringRun);
}

}  // namespace quiv
