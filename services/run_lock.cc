#include "services/run_lock.h"

#include <cerrno>
#include <cstring>

#include "services/run_time_error.h"

namespace quiv {

namespace {

// Takes the exclusive lock on `fd` without waiting; raises when it is held
// elsewhere or cannot be taken. `what` names what is locked and `busy` says
// what a run holding it does, for the cause, which is about the catalogue.
void LockOrFail(FileSystem& file_system, int fd, const std::string& what, const std::string& busy) {
  if (file_system.LockForRun(fd, RunLockRequest::kTryExclusive) == 0) return;
  if (errno == EWOULDBLOCK) Fail(busy + "; try again when it has ended");
  FailWithErrno("cannot lock " + what);
}

}  // namespace

RunLock::RunLock(FileSystem& file_system, int catalogue_fd, const std::string& catalogue_path)
    : directory_(file_system, file_system.Open(".", {.must_be_directory = true})),
      catalogue_(file_system, file_system.Duplicate(catalogue_fd)) {
  if (directory_.fd() < 0)
    FailWithErrno("cannot open the current directory, where the backup goes");
  if (catalogue_.fd() < 0) FailWithErrno("cannot keep it open");
  LockOrFail(file_system, directory_.fd(), "the current directory",
             "another run is writing the backup file in the current directory");
  LockOrFail(file_system, catalogue_.fd(), "it", "another run is working on it");

  // A run that held the lock before us may have put a new file in place of
  // the one we opened; sorting the old one would undo its work.
  FileInfo opened, named;
  if (file_system.Examine(catalogue_.fd(), &opened) != 0 ||
      file_system.ExaminePath(catalogue_path, &named) != 0) {
    FailWithErrno("cannot examine it");
  }
  if (!SameFile(opened, named)) Fail("another run replaced it meanwhile");
}

}  // namespace quiv
