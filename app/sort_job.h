// The sort: orders the catalogue by the names of its records, keeps the
// unsorted file as "volmark.bak", and writes the catalogue anew in sorted
// order without the records marked deleted, ending with a rebuilt control
// header. The catalogue is read once under the run's lock, and everything
// the run decides and writes comes from those bytes: the judgement of the
// file (checked against what the catalogue check showed), the index, the
// backup, the records of the new catalogue and its carried value. The new
// catalogue is made beside the old one and takes its name only once it is
// complete and on disk, after the backup's name has reached the disk: a
// failure anywhere leaves the catalogue, and an earlier volmark.bak, as they
// were.
//
// While it works, no other run copies or rewrites the same catalogue or
// writes the same directory's volmark.bak. Another program's change to the
// catalogue or to volmark.bak during the run is never lost and never
// written into the new files: the run fails instead.
#ifndef QUIVSORT_APP_SORT_JOB_H_
#define QUIVSORT_APP_SORT_JOB_H_

#include <string>

#include "app/accepted_catalogue.h"
#include "app/ending.h"
#include "app/run_notes.h"
#include "console/console.h"
#include "services/file_table.h"

namespace quiv {

// Requires `checked` open as the catalogue file and the loading display
// drawn (the catalogue check's work). Returns kFinished with the sorted
// catalogue and its backup in place and every file closed; `notes` then
// says so and names each file set aside that could not be removed (the
// next run removes it). Raises a RunTimeError for any failure, with the
// catalogue file unchanged and an earlier volmark.bak kept: among them a
// catalogue that changed between the check and the lock, a catalogue that
// is itself the backup, a catalogue that may not be written, a backup that
// does not hold the catalogue's bytes, an amount sum beyond 32 bits, a
// header field that does not fit, and a catalogue that another program
// changed, up to the moment it is replaced. No new file of the run is left
// behind, but where no volmark.bak stood, the complete copy of the
// catalogue may take that name. Only a failure to flush the directory at the
// very end raises with the sorted catalogue in place, and its cause says so.
//
// The records from the first one that starts with a blank (which ends the
// data) to the end of the file are not loaded and so not written; when one
// of them holds more than blanks, a finished sort also notes how many were
// left out and that volmark.bak keeps them, as "NAME: ...".
Ending RunSort(Console& console, FileTable& files, const AcceptedCatalogue& checked,
               RunNotes& notes);

}  // namespace quiv

#endif  // QUIVSORT_APP_SORT_JOB_H_
