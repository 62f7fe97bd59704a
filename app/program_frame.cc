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
// gave it when `about_catalogue` (the cause names no file of its own and
// does not stand alone). When memory is short for
// that, keeps as much of `what` as the room reserved for it holds.
void NoteCause(Program& program, const char* what, bool about_catalogue) {
  const std::string& catalogue = program.command_line.catalogue_name;
  try {
    if (!about_catalogue || catalogue.empty()) {
      program.cause = what;
    } else {
      program.cause = catalogue + ": " + what;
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

// The command tail as row 2 shows it: a whole name at its start fitted to
// its cells.
Text ShownTail(const CommandLine& line) {
  if (!line.whole_name) return line.tail;
  const std::size_t name_end = std::min(line.shown_name.size(), line.tail.size());
  return FitShownName(line.shown_name) + line.tail.substr(name_end);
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
    console.PrintLine(ShownTail(program.command_line));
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
    NoteCause(program, error.what(), error.about_catalogue());
    ErrorHandler(program);
    return kExitError;
  } catch (const std::bad_alloc&) {
    // Lack of memory anywhere in the run is a run-time error like any other:
    // the files are the old ones, as with every failure before the rename.
    NoteCause(program, "not enough memory", true);
    ErrorHandler(program);
    return kExitError;
  }
}

}  // namespace quiv
