#include "services/put_in_place.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "services/ending_signals.h"
#include "services/run_time_error.h"
#include "services/whole_file.h"

namespace quiv {

namespace {

// The backup's name, for causes about it.
constexpr const char* kBackupShownName = "volmark.bak";

// The cause of a run whose result is in place when it sees that another
// program opened the old catalogue.
constexpr const char* kOpenedAsReplaced =
    ", but another program opened the old catalogue as it was replaced, and what that program "
    "writes there is lost";

// Gives a file that took its name keeping the one it replaced that one
// back, unless the run got past the point where both are in place.
struct PutBackUnlessDone {
  ReplacementFile& file;
  bool done = false;
  ~PutBackUnlessDone() {
    if (!done) file.PutBack();
  }
};

}  // namespace

PutInPlace::PutInPlace(FileSystem& file_system, const LoadedFile& loaded, const WriteLease& lease,
                       ReplacementFile& backup)
    : file_system_(file_system), loaded_(loaded), lease_(lease), backup_(backup) {}

PutInPlace::~PutInPlace() {
  if (in_place_ || backup_refused_ || std::uncaught_exceptions() == 0) return;
  // A run that fails before the backup's own check makes it here.
  try {
    if (!backup_checked_ && !FileHolds(file_system_, backup_.fd(), loaded_.bytes, backup_.name())) {
      return;
    }
  } catch (...) {
    return;  // failing already: the backup simply stays unnamed
  }
  backup_.CommitIfNoneQuietly();
}

void PutInPlace::FlushAndCheckBackup() {
  try {
    backup_.Sync();
    if (!FileHolds(file_system_, backup_.fd(), loaded_.bytes, backup_.name())) {
      Fail(kBackupShownName, "the copy does not hold the catalogue's bytes");
    }
    backup_checked_ = true;
    backup_.Close();
  } catch (...) {
    backup_refused_ = true;
    throw;
  }
}

bool PutInPlace::HoldsWhatWasLoaded(const std::string& path) {
  if (!FileHolds(file_system_, loaded_.fd, loaded_.bytes, path)) return false;
  FileInfo named;
  if (file_system_.ExamineEntry(path, &named) != 0) FailWithErrno("cannot examine it");
  return SameFile(named, loaded_.info);
}

void PutInPlace::DropSetAside(ReplacementFile& file, Leftover::Holds holds,
                              std::vector<Leftover>& leftovers) {
  if (file.DropReplaced()) return;
  Leftover leftover;
  leftover.error = errno;
  leftover.path = file.path();
  leftover.holds = holds;
  FileInfo info;
  // Where the host tells no owners, both are unknown: the file counts as
  // this user's.
  leftover.next_run_removes = file_system_.ExamineEntry(leftover.path, &info) == 0 &&
                              info.kind == FileKind::kRegular &&
                              info.owner == file_system_.CurrentUser();
  leftovers.push_back(leftover);
}

void PutInPlace::Put(ReplacementFile& new_catalogue, std::vector<Leftover>& leftovers) {
  // The new catalogue goes out to disk while the backup is flushed and
  // checked, once: its bytes as they lie in the file, after anyone could
  // have written into it, are the loaded ones. Between the steps that take
  // their time, another program's open waits no longer than it must.
  lease_.FailIfBroken();
  new_catalogue.StartWriteback();
  FlushAndCheckBackup();
  new_catalogue.Sync();
  new_catalogue.Close();
  lease_.FailIfBroken();

  // From the backup's taking its name to the catalogue's, no signal may end
  // the run between the two: the earlier backup would be lost.
  EndingSignalsHeld held;
  backup_.TakeNameKeepingReplaced(true);
  PutBackUnlessDone restore_backup{backup_};
  backup_.FlushDirectory();

  // The last instant: nobody began to open the catalogue, and it is still
  // the file loaded, holding the loaded bytes.
  lease_.FailIfBroken();
  if (!HoldsWhatWasLoaded(new_catalogue.target())) {
    Fail(
        "another program changed or replaced it during the run; it stays as that program "
        "left it");
  }
  new_catalogue.TakeNameKeepingReplaced(false);
  PutBackUnlessDone restore_catalogue{new_catalogue};
  // A change that another program made before the swap is in the file
  // swapped out, and an open of it that began before the swap waits on the
  // lease: it goes back under its name.
  if (!new_catalogue.KeepsReplaced()) {
    if (!FileHolds(file_system_, loaded_.fd, loaded_.bytes, new_catalogue.target())) {
      Fail(
          "another program changed it as it was replaced; the sorted catalogue is in place "
          "without that change");
    }
    FailIfOpenedOnceInPlace();
  } else if (const bool opened = lease_.Broken();
             opened || !HoldsWhatWasLoaded(new_catalogue.path())) {
    if (!new_catalogue.PutBack()) {
      FailWithErrno(std::string("another program ") + (opened ? "opened" : "changed") +
                    " it as it was replaced, and it could not be put back; it is kept as " +
                    new_catalogue.path());
    }
    Fail(opened ? kOpenedDuringRun
                : "another program changed it as it was replaced; it stays as that program left "
                  "it");
  }
  restore_catalogue.done = true;
  restore_backup.done = true;
  in_place_ = true;

  DropSetAside(backup_, Leftover::Holds::kEarlierBackup, leftovers);
  DropSetAside(new_catalogue, Leftover::Holds::kCatalogue, leftovers);
  if (!new_catalogue.FlushDirectoryQuietly()) {
    FailWithErrno(std::string(kSortedInPlace) + ", but the directory could not be flushed to disk");
  }
  // An open of the old catalogue whose look-up of the name came before the
  // swap and whose break of the lease came after the last look: the file it
  // opened is gone, and nothing can bring it back.
  FailIfOpenedOnceInPlace();
}

void PutInPlace::FailIfOpenedOnceInPlace() {
  bool opened = false;
  try {
    opened = lease_.Broken();
  } catch (const RunTimeError& error) {
    Fail(std::string(kSortedInPlace) + ", but " + error.what());
  }
  if (opened) Fail(std::string(kSortedInPlace) + kOpenedAsReplaced);
}

}  // namespace quiv
