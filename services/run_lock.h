// The lock that keeps two runs apart. A sort run copies its catalogue to
// "volmark.bak" in the current directory and then replaces the catalogue;
// two runs that overlap on either file could leave a catalogue that is
// neither the original nor the sorted result. A run therefore holds an
// exclusive advisory lock (flock) on the catalogue file and on the current
// directory from the start of its load to its end. The kernel releases both
// when the run ends in any way, a kill included, and no lock file is ever
// left behind. The catalogue's own program, which takes no lock, is not held
// off by it; the run checks for its changes separately.
#ifndef QUIVSORT_SERVICES_RUN_LOCK_H_
#define QUIVSORT_SERVICES_RUN_LOCK_H_

#include <string>

#include "services/file_system.h"
#include "services/owned_descriptor.h"

namespace quiv {

class RunLock {
 public:
  // Takes the lock on the current directory and on the open file
  // `catalogue_fd` (through a duplicate that the lock keeps; `catalogue_fd`
  // stays the caller's), whose name is `catalogue_path`. Raises a
  // RunTimeError without waiting when another run holds either lock, when
  // the file at `catalogue_path` is no longer the open file (a run that held
  // the lock has replaced it meanwhile), and when a lock cannot be taken;
  // its causes are about the catalogue and name no file of their own.
  RunLock(FileSystem& file_system, int catalogue_fd, const std::string& catalogue_path);
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // The locked catalogue's descriptor, open as long as the lock is held
  // (both locks go with the object): the file as it was loaded, whatever
  // happens to its name.
  int catalogue_fd() const { return catalogue_.fd(); }

 private:
  OwnedDescriptor directory_;
  OwnedDescriptor catalogue_;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_RUN_LOCK_H_
