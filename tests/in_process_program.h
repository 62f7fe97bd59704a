// The whole program run inside a test process on the scripted backend, in a
// scratch directory that is the current directory for the run: every cell,
// colour and the cursor of the final screen can be inspected.
#ifndef QUIVSORT_TESTS_IN_PROCESS_PROGRAM_H_
#define QUIVSORT_TESTS_IN_PROCESS_PROGRAM_H_

#include <unistd.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "app/program_frame.h"
#include "console/console.h"
#include "services/command_tail.h"
#include "services/file_system.h"
#include "services/file_table.h"
#include "tests/support/screen_rows.h"
#include "tests/support/scripted_backend.h"
#include "tests/test_files.h"

namespace quiv::testing {

// Runs the program with `arguments` on `console` and `file_system`, with
// `directory` the current directory for the run; returns the exit code, -1
// when the directory cannot be entered or left, or -2 when the run left a
// file open. The display is not finished. The cause of a failure, as
// standard error would show it, goes to `cause` when it is given.
inline int RunProgramIn(const std::string& directory, Console& console, FileSystem& file_system,
                        const std::vector<std::string>& arguments, std::string* cause = nullptr) {
  char previous[4096];
  if (::getcwd(previous, sizeof previous) == nullptr) return -1;
  if (::chdir(directory.c_str()) != 0) return -1;
  FileTable files(file_system);
  Program program(console, files, ReadCommandLine(arguments));
  const int exit_code = RunProgram(program);
  if (cause != nullptr) *cause = program.cause;
  if (::chdir(previous) != 0) return -1;
  if (files.IsOpen(1) || files.IsOpen(2)) return -2;
  return exit_code;
}

class InProcessProgram {
 public:
  InProcessProgram() : console_(backend_, backend_) {}

  ScriptedBackend& backend() { return backend_; }
  const Screen& screen() const { return console_.screen(); }
  const ScratchDir& dir() const { return dir_; }

  // Runs the program with `arguments` in the scratch directory; returns the
  // exit code.
  int Run(const std::vector<std::string>& arguments) { return Run(arguments, file_system_); }

  // The same through another file system (for instance one that fails).
  int Run(const std::vector<std::string>& arguments, FileSystem& file_system) {
    const int exit_code = RunProgramIn(dir_.path(), console_, file_system, arguments, &cause_);
    console_.Finish();
    return exit_code;
  }

  // The cause of the last run's failure (empty after a success).
  const std::string& cause() const { return cause_; }

  // Row 1-25 as bytes, trailing blanks removed.
  Text Row(int row) const { return RowTrimmed(console_.screen(), row); }

 private:
  ScratchDir dir_;
  ScriptedBackend backend_;
  Console console_;
  PosixFileSystem file_system_;
  std::string cause_;
};

}  // namespace quiv::testing

#endif  // QUIVSORT_TESTS_IN_PROCESS_PROGRAM_H_
