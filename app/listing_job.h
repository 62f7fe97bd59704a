// The listing, selected by the mode marker: orders the catalogue's records
// by band code, asks for the name of a listing file and writes to it, as
// text lines, the records whose band code lies in 1-9, then 10-99, then
// 100-999. The catalogue file is only read. Esc ends it while it loads and
// while it writes.
#ifndef QUIVSORT_APP_LISTING_JOB_H_
#define QUIVSORT_APP_LISTING_JOB_H_

#include "app/accepted_catalogue.h"
#include "app/ending.h"
#include "console/console.h"
#include "services/file_table.h"

namespace quiv {

// Requires `catalogue` open as the catalogue file and the loading display
// drawn (the catalogue check's work). Returns kFinished (also after Esc) or
// kBreak when the file-name prompt was broken off; leaves the files open
// for the finish step to close. Raises a RunTimeError for any failure; an
// answer naming the catalogue file itself raises with the catalogue
// untouched.
Ending RunListing(Console& console, FileTable& files, const AcceptedCatalogue& catalogue);

}  // namespace quiv

#endif  // QUIVSORT_APP_LISTING_JOB_H_
