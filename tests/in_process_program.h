// The whole program run inside a test process on the scripted backend, in a
// scratch directory that is the current directory for the run: every cell,
// colour and the cursor of the final screen can be inspected.
#ifndef QUIVSORT_TESTS_IN_PROCESS_PROGRAM_H_
#define QUIVSORT_TESTS_IN_PROCESS_PROGRAM_H_

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/program.h"
#include "app/program_frame.h"
#include "app/standard_streams.h"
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
// file open. The display is not finished. When `report` is given, it is set
// to what main() would write on standard error after the run (with a
// screen that could be written).
inline int RunProgramIn(const std::string& directory, Console& console, FileSystem& file_system,
                        const std::vector<std::string>& arguments, std::string* report = nullptr) {
  std::error_code failed;
  const std::filesystem::path previous = std::filesystem::current_path(failed);
  if (failed) return -1;
  std::filesystem::current_path(directory, failed);
  if (failed) return -1;
  FileTable files(file_system);
  Program program(console, files, ReadCommandLine(file_system, arguments, false));
  const int exit_code = RunProgram(program);
  if (report != nullptr) {
    // A file of a scratch directory of its own, not tmpfile(), which
    // Windows makes in the root of the drive, where a user may not write
    // and where runs side by side take the same names.
    const ScratchDir lines_dir;
    std::FILE* lines = std::fopen((lines_dir / "report").c_str(), "w+b");
    if (lines == nullptr) return -1;
    WriteRunReport(::fileno(lines), program, 0);
    std::rewind(lines);
    report->clear();
    for (int c; (c = std::fgetc(lines)) != EOF;) report->push_back(static_cast<char>(c));
    std::fclose(lines);
  }
  std::filesystem::current_path(previous, failed);
  if (failed) return -1;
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
    const int exit_code = RunProgramIn(dir_.path(), console_, file_system, arguments, &report_);
    console_.Finish();
    return exit_code;
  }

  // Row 1-25 as bytes, trailing blanks removed.
  Text Row(int row) const { return RowTrimmed(console_.screen(), row); }

  // What the last run would have written on standard error after its
  // screen: its notes and its cause, one line each.
  const std::string& report() const { return report_; }

 private:
  ScratchDir dir_;
  ScriptedBackend backend_;
  Console console_;
  HostFileSystem file_system_;
  std::string report_;
};

}  // namespace quiv::testing

#endif  // QUIVSORT_TESTS_IN_PROCESS_PROGRAM_H_
