// The catalogue check: takes the catalogue file's name from the command
// line, opens and judges the file, shows the message of a rejected file or
// the loading display of an accepted one, and runs the job that the command
// tail asks for on the accepted catalogue.
#ifndef QUIVSORT_APP_CATALOGUE_CHECK_H_
#define QUIVSORT_APP_CATALOGUE_CHECK_H_

#include <string>

#include "app/ending.h"
#include "console/console.h"
#include "services/command_tail.h"
#include "services/file_table.h"

namespace quiv {

// Checks the catalogue file that `command_line` names and, when it is
// accepted, runs the sort, or the listing when the tail holds the mode
// marker. A name that names no file (nor a directory on its way) is
// rejected as an empty file is, and nothing is created for it. Returns how
// the program ends; for a rejected file, sets `rejection` to why, as "NAME:
// what is wrong". A finished sort that left records out sets `notice` (see
// RunSort). Raises a RunTimeError for any failure (a file that cannot be
// opened or read included). Leaves files open for the finish step to close.
Ending CheckCatalogueAndRun(Console& console, FileTable& files, const CommandLine& command_line,
                            std::string& rejection, std::string& notice);

}  // namespace quiv

#endif  // QUIVSORT_APP_CATALOGUE_CHECK_H_
