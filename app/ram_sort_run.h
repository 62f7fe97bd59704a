// The sort job: orders the catalogue by the names of its records, keeps the
// unsorted file as "volmark.bak", and writes the catalogue anew in sorted
// order without the records marked deleted, ending with a rebuilt control
// header. The new catalogue is written beside the old one and takes its name
// only once it is complete and on disk: a failure anywhere leaves the
// catalogue as it was.
#ifndef QUIVSORT_APP_RAM_SORT_RUN_H_
#define QUIVSORT_APP_RAM_SORT_RUN_H_

#include "app/program.h"

namespace quiv {

// Requires the catalogue file open as record file 1 and the loading display
// drawn (the catalogue check's work). Returns kFinished with the sorted
// catalogue in place. Raises a RunTimeError for any failure, with the
// catalogue file unchanged and no new file left behind: among them a
// catalogue that is itself the backup, a catalogue that may not be written,
// a backup that does not hold the catalogue's bytes, an amount sum beyond 32
// bits and a header field that does not fit.
Ending RamSortRun(Program& program);

}  // namespace quiv

#endif  // QUIVSORT_APP_RAM_SORT_RUN_H_
