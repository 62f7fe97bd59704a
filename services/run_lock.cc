#include "services/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "services/run_time_error.h"

namespace quiv {

namespace {

// Takes the exclusive lock on `fd` without waiting; raises when it is held
// elsewhere or cannot be taken.
void LockOrFail(FileSystem& file_system, int fd, const std::string& what) {
  if (file_system.Flock(fd, LOCK_EX | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK) Fail("another run is working on " + what);
  FailWithErrno("cannot lock " + what);
}

}  // namespace

RunLock::RunLock(FileSystem& file_system, int catalogue_fd, const std::string& catalogue_path)
    : directory_(file_system, file_system.Open(".", O_RDONLY | O_DIRECTORY, 0)),
      catalogue_(file_system, file_system.Dup(catalogue_fd)) {
  if (directory_.fd() < 0) FailWithErrno("cannot open the current directory");
  if (catalogue_.fd() < 0) FailWithErrno("cannot keep the catalogue file open");
  LockOrFail(file_system, directory_.fd(), "volmark.bak of the current directory");
  LockOrFail(file_system, catalogue_.fd(), catalogue_path);

  // A run that held the lock before us may have put a new file in place of
  // the one we opened; sorting the old one would undo its work.
  struct stat opened, named;
  if (file_system.Fstat(catalogue_.fd(), &opened) != 0 ||
      file_system.Stat(catalogue_path, &named) != 0) {
    FailWithErrno("cannot examine " + catalogue_path);
  }
  if (!SameFile(opened, named)) {
    Fail("another run replaced " + catalogue_path + " meanwhile");
  }
}

}  // namespace quiv
