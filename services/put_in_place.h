// Putting a sort's two new files in place: the new backup at volmark.bak
// and the new catalogue at the catalogue's name, in the order that keeps
// every moment sound, also across a power loss or a signal. Both are
// flushed before either takes a name; the backup takes its name keeping the
// earlier one aside, and that reaches the disk before the catalogue's name
// is taken; the catalogue is replaced only while it is still the file loaded
// and holds the bytes loaded, and the file swapped out is looked at once
// more. Either both results are in place, or the catalogue and an earlier
// volmark.bak are as they were (or as another program made them); where no
// backup stood, the checked copy alone may take its name.
//
// The protocol is the same on every host: what a host must give it is a
// replacement file that takes a name keeping the file it replaces, gives
// that file back and flushes its directory. This source is its form for a
// host whose file system can exchange two names.
#ifndef QUIVSORT_SERVICES_PUT_IN_PLACE_H_
#define QUIVSORT_SERVICES_PUT_IN_PLACE_H_

#include <string>
#include <string_view>
#include <vector>

#include "services/file_system.h"
#include "services/replacement_file.h"
#include "services/write_lease.h"

namespace quiv {

// How a cause says that both results took their names: after the
// catalogue's name, before what went wrong afterwards.
inline constexpr const char* kSortedInPlace =
    "the catalogue was sorted and volmark.bak holds it as it was";

// The catalogue as the run loaded it.
struct LoadedFile {
  // A descriptor that reads the file loaded whatever becomes of its name
  // (the run lock's); it stays the caller's.
  int fd = -1;
  // The bytes read through it: what the backup must hold, and what the
  // catalogue must still hold when it is replaced.
  std::string_view bytes;
  // The file loaded, as examined through `fd`.
  FileInfo info;
};

// A file that the protocol set aside and could not remove once the result
// was in place.
struct Leftover {
  enum class Holds {
    kEarlierBackup,  // what stood at volmark.bak before the run
    kCatalogue,      // the catalogue as loaded, as volmark.bak holds it too
  };
  std::string path;
  Holds holds = Holds::kCatalogue;
  int error = 0;  // why it could not be removed
  // Whether it is a regular file of this user, which the next run's removal
  // of leftovers takes away.
  bool next_run_removes = false;
};

class PutInPlace {
 public:
  // Takes charge of `backup`, a new file beside volmark.bak written with
  // `loaded.bytes` but not yet flushed or under its name. From now until Put
  // has put both files in place, a failure that leaves this scope (an
  // exception) lets the backup take the name volmark.bak only where nothing
  // stands there, and only flushed and holding the loaded bytes; an earlier
  // volmark.bak is never replaced by a failed run. `lease` is the run's
  // lease on the file loaded (held or not). `loaded`, `lease` and `backup`
  // must outlive this object.
  PutInPlace(FileSystem& file_system, const LoadedFile& loaded, const WriteLease& lease,
             ReplacementFile& backup);
  ~PutInPlace();
  PutInPlace(const PutInPlace&) = delete;
  PutInPlace& operator=(const PutInPlace&) = delete;

  // Requires `new_catalogue` complete, a new file beside the catalogue whose
  // target is the catalogue's name (links followed), written only through
  // its descriptor. Puts the backup and then the new catalogue in place,
  // with the ending signals held from the backup's name to the catalogue's.
  // Then removes the files set aside (the earlier volmark.bak and the old
  // catalogue); one that cannot be removed is added to `leftovers`, which
  // is no failure. Raises a RunTimeError, leaving the catalogue and an
  // earlier volmark.bak as they were or as another program made them, when
  // a flush, check, close or rename fails, when the backup does not hold
  // the loaded bytes, when the catalogue changed or was replaced (before or
  // while it was swapped), and when another program began to open it while
  // the lease was held: that program's open goes on once the run has let
  // the file go, on the catalogue under its name. Raises with both results
  // in place, saying so, only when the last flush of the directory fails,
  // and when an open of the old catalogue is seen only once it is removed
  // (its look-up of the name came before the swap, its break of the lease
  // after the last look), or, where names cannot be swapped, once it is
  // renamed over.
  void Put(ReplacementFile& new_catalogue, std::vector<Leftover>& leftovers);

 private:
  // Flushes the backup and checks it against the loaded bytes, then closes
  // it; a backup that fails any of these never takes its name.
  void FlushAndCheckBackup();
  // Whether the file at `path` is the file loaded and the loaded
  // descriptor still reads the loaded bytes.
  bool HoldsWhatWasLoaded(const std::string& path);
  // With the result in place: raises, saying so, when another program
  // opened the old catalogue or the lease cannot be asked after.
  void FailIfOpenedOnceInPlace();
  // Removes what `file` set aside, noting in `leftovers` what stays.
  void DropSetAside(ReplacementFile& file, Leftover::Holds holds, std::vector<Leftover>& leftovers);

  FileSystem& file_system_;
  const LoadedFile& loaded_;
  const WriteLease& lease_;
  ReplacementFile& backup_;
  bool backup_checked_ = false;  // flushed, and holds the loaded bytes
  bool backup_refused_ = false;  // its flush, check or close failed
  bool in_place_ = false;        // both files took their names
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_PUT_IN_PLACE_H_
