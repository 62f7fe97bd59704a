// What main() wires together for one run: the console, the open-file table,
// the command tail and where a failure's cause is logged. One Program object
// is made by main() and passed by reference to the program frame.
#ifndef QUIVSORT_APP_PROGRAM_H_
#define QUIVSORT_APP_PROGRAM_H_

#include "console/console.h"
#include "services/file_table.h"
#include "services/text.h"

namespace quiv {

struct Program {
  Program(Console& console_in, FileTable& files_in, Text command_tail_in)
      : console(console_in), files(files_in), command_tail(std::move(command_tail_in)) {}

  Console& console;
  FileTable& files;
  Text command_tail;

  // Where the cause of a run-time error is logged as one line; -1 for
  // nowhere (standard error is a terminal, or a test).
  int error_log_fd = -1;
};

}  // namespace quiv

#endif  // QUIVSORT_APP_PROGRAM_H_
