// quivsort: sorts a catalogue file in place, or writes a listing of its
// records grouped by band code. main() only wires the parts together.
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "app/command_options.h"
#include "app/program.h"
#include "app/program_frame.h"
#include "app/standard_streams.h"
#include "console/console.h"
#include "console/host_io.h"
#include "console/host_session.h"
#include "quiv_version.h"
#include "services/command_tail.h"
#include "services/file_system.h"
#include "services/file_table.h"

namespace {

constexpr const char* kUsage =
    "Usage: quivsort CATALOGUE [\u2591-\u2591]\n"
    "\n"
    "Sorts the catalogue file CATALOGUE in place by the names of its records,\n"
    "keeping the unsorted file as volmark.bak and leaving out the records\n"
    "marked deleted. With the mode marker \u2591-\u2591 it instead writes a listing\n"
    "of the records grouped by band code to a file whose name it asks for.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

int RunOnHost(const std::vector<std::string>& arguments, bool output_was_closed) {
  quiv::HostIo host(STDIN_FILENO, STDOUT_FILENO);
  quiv::Console console(host.display(), host.keys());
  quiv::PosixFileSystem file_system;
  quiv::FileTable files(file_system);
  quiv::Program program(console, files, quiv::ReadCommandLine(arguments));

  int exit_code = quiv::RunProgram(program);
  console.Finish();
  host.Restore();
  // Below the finished screen, on a terminal too: the cause of a failed or
  // rejected run is never left for the screen alone to hint at.
  if (!program.cause.empty()) quiv::Complain(program.cause.c_str());
  // A screen that could not be shown is a failed run, whatever became of the
  // files (they are the old ones or the complete new ones): the user was not
  // told the outcome. The cause goes to standard error even when that is a
  // terminal, as the screen cannot carry it.
  const int screen_error = output_was_closed ? EBADF : host.display().write_error();
  if (screen_error != 0) {
    quiv::Complain("standard output: cannot write the screen", screen_error);
    exit_code = quiv::kExitError;
  }
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  bool output_was_closed = false;
  if (!quiv::OpenClosedStandardDescriptors(output_was_closed)) {
    quiv::Complain("/dev/null: cannot open it for a closed standard descriptor", errno);
    return quiv::kExitError;
  }
  // Before any output: a broken pipe must fail the write of --help too, not
  // end the program.
  quiv::InstallSignalHandling();
  // Memory can run out before the program frame is entered or after it has
  // ended (the final screen); that is a failed run, not an abort. Inside the
  // frame, its handler reports it.
  try {
    const quiv::CommandOptions options =
        quiv::ReadCommandOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
      case quiv::CommandOptions::Action::kHelp:
        return quiv::PrintText(kUsage, output_was_closed,
                               "standard output: cannot write the usage text");
      case quiv::CommandOptions::Action::kVersion:
        return quiv::PrintText("quivsort " + std::string(quiv::kVersion) + "\n", output_was_closed,
                               "standard output: cannot write the version");
      case quiv::CommandOptions::Action::kRefused:
        // Before the screen is touched: nothing is shown or created.
        quiv::Complain(options.refusal.c_str());
        return quiv::kExitRejected;
      case quiv::CommandOptions::Action::kRun:
        break;
    }
    return RunOnHost(options.run_arguments, output_was_closed);
  } catch (const std::bad_alloc&) {
    quiv::RestoreTerminal();
    quiv::Complain("not enough memory");
    return quiv::kExitError;
  }
}
