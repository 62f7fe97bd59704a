#include "app/program_frame.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "app/catalogue_check.h"
#include "app/ending.h"
#include "app/listing_job.h"
#include "app/sort_job.h"
#include "console/screen_layout.h"
#include "services/code_page.h"
#include "services/run_time_error.h"

namespace quiv {

namespace {

// Sets the run's cause to `what`, after the catalogue's name as the user
// gave it unless `names_file` (the cause names its file itself): a cause
// about no file of its own is about the catalogue. When memory is short for
// that, keeps as much of `what` as the room reserved for it holds.
void NoteCause(Program& program, const char* what, bool names_file) {
  const Text& catalogue = program.command_line.catalogue_name;
  try {
    if (names_file || catalogue.empty()) {
      program.cause = what;
    } else {
      program.cause = NameToUtf8(catalogue) + ": " + what;
    }
  } catch (const std::bad_alloc&) {
    program.cause.assign(what, std::min(std::strlen(what), program.cause.capacity()));
  }
}

// Closes what is still open after the handler; a second failure to close has
// nobody left to be reported to.
void CloseAllQuietly(FileTable& files) {
  try {
    files.CloseAll();
  } catch (const RunTimeError&) {
  } catch (const std::bad_alloc&) {
  }
}

void ErrorHandler(Program& program) {
  // The handler's own screen and key wait can fail too: memory may still be
  // short, or the terminal may have hung up (the key wait then raises). The
  // run has failed already; the handler then simply ends.
  try {
    Console& console = program.console;
    console.ClearScreen();
    console.PrintLine("The QUIVSORT program could not function...");
    console.PrintLine("Press any key to return to QUIV");
    console.WaitForKey();
  } catch (const RunTimeError&) {
  } catch (const std::bad_alloc&) {
  }
  CloseAllQuietly(program.files);
}

// The catalogue check, then the job it asks for on an accepted catalogue.
Ending CheckAndRun(Program& program) {
  const std::optional<AcceptedCatalogue> catalogue =
      CheckCatalogue(program.console, program.files, program.command_line, program.cause);
  if (!catalogue) return Ending::kRejected;
  switch (catalogue->job) {
    case Job::kListing:
      return RunListing(program.console, program.files, *catalogue);
    case Job::kSort:
      break;
  }
  return RunSort(program.console, program.files, *catalogue, program.notes);
}

}  // namespace

int RunProgram(Program& program) {
  Console& console = program.console;
  try {
    console.ClearScreen();
    console.SetColour(kBannerColour);
    console.PrintLine("QUIV 7.5e Sorting module");
    console.Print("Processing: ");
    console.PrintLine(program.command_line.tail);
    const Ending ending = CheckAndRun(program);
    program.files.CloseAll();
    switch (ending) {
      case Ending::kFinished:
        return kExitFinished;
      case Ending::kRejected:
        return kExitRejected;
      case Ending::kBreak:
        return kExitBreak;
    }
    return kExitFinished;
  } catch (const RunTimeError& error) {
    NoteCause(program, error.what(), error.names_file());
    ErrorHandler(program);
    return kExitError;
  } catch (const std::bad_alloc&) {
    // Lack of memory anywhere in the run is a run-time error like any other:
    // the files are the old ones, as with every failure before the rename.
    NoteCause(program, "not enough memory", false);
    ErrorHandler(program);
    return kExitError;
  }
}

}  // namespace quiv
