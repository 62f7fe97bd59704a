// quivsort: sorts a catalogue file in place, or writes a listing of its
// records grouped by band code. main() only wires the parts together.
#include <cerrno>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/command_arguments.h"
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
    "Usage: quivsort [--] CATALOGUE [\u2591-\u2591]\n"
    "  or:  quivsort --help | --version\n"
    "\n"
    "Sorts the catalogue file CATALOGUE in place by the names of its records,\n"
    "keeping the unsorted file as volmark.bak in the current directory and\n"
    "leaving out the records marked deleted. With the mode marker \u2591-\u2591\n"
    "(light shade, hyphen, light shade) it instead writes a listing of the\n"
    "records grouped by band code to a file whose name it asks for.\n"
    "\n"
    "CATALOGUE is the first argument as typed, byte for byte, a path of any\n"
    "length: the file of exactly that name, or else the one file whose name\n"
    "matches it ignoring case. Only the mode marker may follow it. A first\n"
    "argument with the mode marker in it, or with a blank when it names no\n"
    "file, is read the DOS way: the name is its first 11 characters.\n"
    "\n"
    "  --         end the options: the arguments after it are CATALOGUE and the\n"
    "             mode marker, so a name may begin with \"-\" or hold a blank\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0    the job finished, or the listing was ended with Esc\n"
    "  1    the run failed, or the screen could not be written\n"
    "  2    the catalogue was rejected (not found, empty, too short, unmarked),\n"
    "       or the command line was refused (an unknown option, no catalogue\n"
    "       named, an argument after CATALOGUE that is not the mode marker)\n"
    "  130  the listing's question was broken off with Ctrl-C\n"
    "The cause of a failure is written to standard error. More in quivsort(1).\n"
    "\n"
    "Report bugs to the quivsort authors in the issue tracker of the project's\n"
    "source repository, with the output of quivsort --version.\n";

int RunOnHost(quiv::FileSystem& file_system, quiv::CommandLine command_line,
              bool output_was_closed) {
  quiv::HostIo host(quiv::kStandardInput, quiv::kStandardOutput, quiv::kStandardError);
  quiv::Console console(host.display(), host.keys());
  quiv::FileTable files(file_system);
  quiv::Program program(console, files, std::move(command_line));

  int exit_code = quiv::RunProgram(program);
  console.Finish();
  host.Restore();
  // Below the finished screen, on a terminal too: the cause of a failed or
  // rejected run is never left for the screen alone to hint at. A screen
  // that could not be shown is a failed run, whatever became of the files
  // (they are the old ones or the complete new ones): the user was not told
  // the outcome. Its cause goes to standard error even when that is a
  // terminal, as the screen cannot carry it.
  const int screen_error = output_was_closed ? EBADF : host.display().write_error();
  quiv::WriteRunReport(quiv::kStandardError, program, screen_error);
  if (screen_error != 0) exit_code = quiv::kExitError;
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
        quiv::ReadCommandOptions(quiv::CommandArguments(argc, argv));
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
    quiv::HostFileSystem file_system;
    quiv::CommandLine command_line =
        quiv::ReadCommandLine(file_system, options.run_arguments, options.options_ended);
    if (command_line.stray_argument) {
      quiv::Complain(
          quiv::StrayArgumentRefusal(options.run_arguments[*command_line.stray_argument]).c_str());
      return quiv::kExitRejected;
    }
    return RunOnHost(file_system, std::move(command_line), output_was_closed);
  } catch (const std::bad_alloc&) {
    quiv::RestoreTerminal();
    quiv::Complain("not enough memory");
    return quiv::kExitError;
  }
}
