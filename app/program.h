// What main() wires together for one run: the console, the open-file table
// and the command line, and what the run leaves for main() to report. One
// Program object is made by main() and passed by reference to the program
// frame.
#ifndef QUIVSORT_APP_PROGRAM_H_
#define QUIVSORT_APP_PROGRAM_H_

#include <string>
#include <utility>

#include "app/run_notes.h"
#include "console/console.h"
#include "services/command_tail.h"
#include "services/file_table.h"

namespace quiv {

struct Program {
  Program(Console& console_in, FileTable& files_in, CommandLine command_line_in)
      : console(console_in), files(files_in), command_line(std::move(command_line_in)) {
    // A cause noted when memory has run out must fit without allocating.
    cause.reserve(kCauseRoom);
  }

  static constexpr std::size_t kCauseRoom = 256;

  Console& console;
  FileTable& files;
  CommandLine command_line;

  // Set by the run that failed or whose catalogue was rejected: why, as
  // "NAME: what is wrong", for the one line that main() writes on standard
  // error once the screen is finished. Empty after every other end.
  std::string cause;

  // What the run tells beside its screen and the cause.
  RunNotes notes;
};

}  // namespace quiv

#endif  // QUIVSORT_APP_PROGRAM_H_
