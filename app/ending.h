// How a run ends when no run-time error stops it; the program frame turns
// each into the program's exit code.
#ifndef QUIVSORT_APP_ENDING_H_
#define QUIVSORT_APP_ENDING_H_

namespace quiv {

enum class Ending {
  kFinished,  // a finished run, or Esc: the finish step, exit code 0
  kRejected,  // the catalogue file was rejected: exit code 2
  kBreak,     // the keyboard line was broken off: exit code 130
};

}  // namespace quiv

#endif  // QUIVSORT_APP_ENDING_H_
