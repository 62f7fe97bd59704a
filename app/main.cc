// quivsort: sorts a catalogue file in place, or writes a listing of its
// records grouped by band code. main() only wires the parts together.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/program_frame.h"
#include "console/console.h"
#include "console/host_io.h"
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::fputs("quivsort 7.5e\n", stdout);
    return 0;
  }

  quiv::HostIo host(STDIN_FILENO, STDOUT_FILENO);
  quiv::Console console(host.display(), host.keys());
  quiv::PosixFileSystem file_system;
  quiv::FileTable files(file_system);
  quiv::Program program(console, files, quiv::CommandTail(arguments));
  if (!::isatty(STDERR_FILENO)) program.error_log_fd = STDERR_FILENO;

  const int exit_code = quiv::RunProgram(program);
  console.Finish();
  host.Restore();
  return exit_code;
}
