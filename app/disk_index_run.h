// The listing job, selected by the mode marker: orders the catalogue's
// records by band code, asks for the name of a listing file and writes to
// it, as text lines, the records whose band code lies in 1-9, then 10-99,
// then 100-999. The catalogue file is only read. Esc ends it while it loads
// and while it writes.
#ifndef QUIVSORT_APP_DISK_INDEX_RUN_H_
#define QUIVSORT_APP_DISK_INDEX_RUN_H_

#include "app/program.h"

namespace quiv {

// Requires the catalogue file open as record file 1 and the loading display
// drawn (the catalogue check's work). Returns kFinished (also after Esc) or
// kBreak when the file-name prompt was broken off. Raises a RunTimeError for
// any failure; an answer naming the catalogue file itself raises with the
// catalogue untouched.
Ending DiskIndexRun(Program& program);

}  // namespace quiv

#endif  // QUIVSORT_APP_DISK_INDEX_RUN_H_
