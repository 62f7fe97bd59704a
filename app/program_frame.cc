#include "app/program_frame.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/catalogue_check.h"
#include "services/run_time_error.h"

namespace quiv {

namespace {

void LogCause(const Program& program, const RunTimeError& error) {
  if (program.error_log_fd < 0) return;
  std::string line = "quivsort: ";
  line += error.what();
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t written = ::write(program.error_log_fd, line.data() + done, line.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// Closes what is still open after the handler; a second failure to close has
// nobody left to be reported to.
void CloseAllQuietly(FileTable& files) {
  try {
    files.CloseAll();
  } catch (const RunTimeError&) {
  }
}

void ErrorHandler(Program& program, const RunTimeError& error) {
  LogCause(program, error);
  Console& console = program.console;
  console.ClearScreen();
  console.Print("The QUIVSORT program could not function...", true);
  console.Print("Press any key to return to QUIV", true);
  console.WaitForKey();
  CloseAllQuietly(program.files);
}

}  // namespace

int RunProgram(Program& program) {
  Console& console = program.console;
  console.ClearScreen();
  console.SetColour(10);
  console.Print("QUIV 7.5e Sorting module", true);
  try {
    console.Print("Processing: ", false);
    console.Print(program.command_tail, true);
    const Ending ending = CheckCatalogueAndRun(program);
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
    ErrorHandler(program, error);
    return kExitError;
  }
}

}  // namespace quiv
