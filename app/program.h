// The state that the program's parts share during one run: the console, the
// open-file table, the command tail and what the catalogue check learns. One
// Program object is made by main() and passed by reference to every part.
#ifndef QUIVSORT_APP_PROGRAM_H_
#define QUIVSORT_APP_PROGRAM_H_

#include "console/console.h"
#include "services/file_table.h"
#include "services/text.h"

namespace quiv {

// How a run ended, apart from the error handler.
enum class Ending {
  kFinished,  // a finished run, or Esc: the finish step, exit code 0
  kRejected,  // the catalogue file was rejected: exit code 2
  kBreak,     // the keyboard line was broken off: exit code 130
};

struct Program {
  Program(Console& console_in, FileTable& files_in, Text command_tail_in)
      : console(console_in), files(files_in), command_tail(std::move(command_tail_in)) {}

  Console& console;
  FileTable& files;
  Text command_tail;

  // Where the cause of a run-time error is logged as one line; -1 for
  // nowhere (standard error is a terminal, or a test).
  int error_log_fd = -1;

  // Learnt by the catalogue check.
  Text file_name;
  Text header_text;
  float record_estimate = 0;  // N: the total of the loading meter
  float step = 0;             // records per block between meter updates
  int meter_row = 5;
  int meter_column = 43;
};

}  // namespace quiv

#endif  // QUIVSORT_APP_PROGRAM_H_
