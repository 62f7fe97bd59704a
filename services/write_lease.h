// A write lease on the catalogue for the time a sort run works on it: while
// the run holds one, no other program can begin to open the file, or
// truncate it by name, without the run learning of it. Such an open waits
// until the run has let the lease go, so that whatever that program then
// writes lands in the file under the catalogue's name after the run has
// decided: either the run put nothing in place, or the file it replaced is
// back under its name, or the open found the new file.
//
// The lease belongs to the open file it was taken on, not to this object:
// it goes when the last descriptor of that file is closed, together with a
// run lock on it (the kernel drops the lock first), so that a program whose
// open waited finds no run in its way. A lease is granted only where the run
// holds the file open alone; where none can be had (another program has the
// file open, the file system has no leases, the file is another user's and
// the run may not lease it), the run goes on without one.
#ifndef QUIVSORT_SERVICES_WRITE_LEASE_H_
#define QUIVSORT_SERVICES_WRITE_LEASE_H_

#include "services/file_system.h"

namespace quiv {

// The cause of a run that another program's open of the catalogue held off
// before anything of the run's was in place: that program's open goes on,
// on the catalogue under its name, once the run has let it go.
inline constexpr const char* kOpenedDuringRun =
    "another program opened it during the run; it stays as that program leaves it";

class WriteLease {
 public:
  // Takes a write lease on the open file of `fd`, when one is granted; never
  // raises. `fd` must stay open as long as this object asks after the lease.
  WriteLease(FileSystem& file_system, int fd);
  WriteLease(const WriteLease&) = delete;
  WriteLease& operator=(const WriteLease&) = delete;

  // Whether a lease was granted.
  bool held() const { return held_; }

  // Whether another program began to open the file (or truncated it) since
  // the lease was taken, or the kernel took the lease back; false, asking
  // nothing, when no lease is held. Raises a RunTimeError when the lease
  // cannot be asked after.
  bool Broken() const;

  // Raises a RunTimeError with the cause kOpenedDuringRun when the lease is
  // broken (and as Broken does). For a run with nothing of its own in place.
  void FailIfBroken() const;

 private:
  FileSystem& file_system_;
  int fd_;
  bool held_;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_WRITE_LEASE_H_
