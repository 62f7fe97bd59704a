#include "app/program_frame.h"

#include <new>

#include "app/catalogue_check.h"
#include "app/ending.h"
#include "app/standard_streams.h"
#include "console/screen_layout.h"
#include "services/run_time_error.h"

namespace quiv {

namespace {

// One line "quivsort: <cause>" on the error log, if there is one.
void LogCause(const Program& program, const char* cause) {
  if (program.error_log_fd >= 0) WriteCauseLine(program.error_log_fd, cause);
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

void ErrorHandler(Program& program, const char* cause) {
  LogCause(program, cause);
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

}  // namespace

int RunProgram(Program& program) {
  Console& console = program.console;
  try {
    console.ClearScreen();
    console.SetColour(kBannerColour);
    console.PrintLine("QUIV 7.5e Sorting module");
    console.Print("Processing: ");
    console.PrintLine(program.command_tail);
    const Ending ending = CheckCatalogueAndRun(console, program.files, program.command_tail);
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
    ErrorHandler(program, error.what());
    return kExitError;
  } catch (const std::bad_alloc&) {
    // Lack of memory anywhere in the run is a run-time error like any other:
    // the files are the old ones, as with every failure before the rename.
    ErrorHandler(program, "not enough memory");
    return kExitError;
  }
}

}  // namespace quiv
