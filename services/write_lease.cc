#include "services/write_lease.h"

#include <fcntl.h>

#include "services/run_time_error.h"

namespace quiv {

WriteLease::WriteLease(FileSystem& file_system, int fd)
    : file_system_(file_system), fd_(fd), held_(file_system.SetLease(fd, F_WRLCK) == 0) {}

bool WriteLease::Broken() const {
  if (!held_) return false;
  const int type = file_system_.GetLease(fd_);
  if (type < 0) FailWithErrno("it cannot be told whether another program has opened it");
  return type != F_WRLCK;
}

void WriteLease::FailIfBroken() const {
  if (Broken()) Fail(kOpenedDuringRun);
}

}  // namespace quiv
