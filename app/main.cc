// quivsort: sorts a catalogue file in place, or writes a listing of its
// records grouped by band code. main() only wires the parts together.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "app/program_frame.h"
#include "console/console.h"
#include "console/host_io.h"
#include "console/host_session.h"
#include "console/write_fully.h"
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

// Writes "quivsort: <what>[: <cause of error>]" as one line on standard
// error; a failure has nobody left to be reported to. Allocates nothing, so
// that it serves when memory has run out.
void Complain(const char* what, int error = 0) {
  char line[512] = "quivsort: ";
  std::strncat(line, what, sizeof line - std::strlen(line) - 3);
  if (error != 0) {
    std::strncat(line, ": ", sizeof line - std::strlen(line) - 3);
    std::strncat(line, std::strerror(error), sizeof line - std::strlen(line) - 2);
  }
  std::strncat(line, "\n", sizeof line - std::strlen(line) - 1);
  quiv::WriteFully(STDERR_FILENO, line);
}

// A standard descriptor closed when the program starts would be taken by
// the first file the program opens (the catalogue), which would then receive
// the screen or an error line. Each closed one is opened on /dev/null first.
// Returns false when that cannot be done. `output_was_closed` tells whether
// standard output was one of them: its screen then has nowhere to go.
bool OpenClosedStandardDescriptors(bool& output_was_closed) {
  output_was_closed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) output_was_closed = true;
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) return false;
    if (null != fd) {  // a lower one was closed too; open() takes the lowest
      if (::dup2(null, fd) != fd) return false;
      ::close(null);
    }
  }
  return true;
}

// --help and --version: the text on standard output, exit code 0; 1 with the
// cause on standard error when it cannot be written.
int PrintText(std::string_view text, bool output_was_closed, const char* what) {
  const int error = output_was_closed ? EBADF : quiv::WriteFully(STDOUT_FILENO, text);
  if (error == 0) return quiv::kExitFinished;
  Complain(what, error);
  return quiv::kExitError;
}

int RunOnHost(const std::vector<std::string>& arguments, bool output_was_closed) {
  quiv::HostIo host(STDIN_FILENO, STDOUT_FILENO);
  quiv::Console console(host.display(), host.keys());
  quiv::PosixFileSystem file_system;
  quiv::FileTable files(file_system);
  quiv::Program program(console, files, quiv::CommandTail(arguments));
  if (!::isatty(STDERR_FILENO)) program.error_log_fd = STDERR_FILENO;

  int exit_code = quiv::RunProgram(program);
  console.Finish();
  host.Restore();
  // A screen that could not be shown is a failed run, whatever became of the
  // files (they are the old ones or the complete new ones): the user was not
  // told the outcome. The cause goes to standard error even when that is a
  // terminal, as the screen cannot carry it.
  const int screen_error = output_was_closed ? EBADF : host.display().write_error();
  if (screen_error != 0) {
    Complain("cannot write the screen", screen_error);
    exit_code = quiv::kExitError;
  }
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  bool output_was_closed = false;
  if (!OpenClosedStandardDescriptors(output_was_closed)) {
    Complain("cannot open /dev/null for a closed standard descriptor", errno);
    return quiv::kExitError;
  }
  // Before any output: a broken pipe must fail the write of --help too, not
  // end the program.
  quiv::InstallSignalHandling();
  // Memory can run out before the program frame is entered or after it has
  // ended (the final screen); that is a failed run, not an abort. Inside the
  // frame, its handler reports it.
  try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--help") {
      return PrintText(kUsage, output_was_closed, "cannot write the usage text");
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
      return PrintText("quivsort " + std::string(quiv::kVersion) + "\n", output_was_closed,
                       "cannot write the version");
    }
    return RunOnHost(arguments, output_was_closed);
  } catch (const std::bad_alloc&) {
    quiv::RestoreTerminal();
    Complain("not enough memory");
    return quiv::kExitError;
  }
}
