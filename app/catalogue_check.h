// The catalogue check: takes the catalogue file's name from the command
// tail, opens and judges the file, shows the message of a rejected file or
// the loading display of an accepted one, and runs the job that the command
// tail asks for on the accepted catalogue.
#ifndef QUIVSORT_APP_CATALOGUE_CHECK_H_
#define QUIVSORT_APP_CATALOGUE_CHECK_H_

#include "app/ending.h"
#include "console/console.h"
#include "services/file_table.h"
#include "services/text.h"

namespace quiv {

// The mode marker that selects the listing: B0h, "-", B0h.
inline const Text kModeMarker = "\xB0-\xB0";

// Checks the catalogue file named by `command_tail` and, when it is
// accepted, runs the sort, or the listing when the tail holds the mode
// marker. Returns how the program ends; raises a RunTimeError for any
// failure (a file that cannot be opened or read included). Leaves files
// open for the finish step to close.
Ending CheckCatalogueAndRun(Console& console, FileTable& files, const Text& command_tail);

}  // namespace quiv

#endif  // QUIVSORT_APP_CATALOGUE_CHECK_H_
