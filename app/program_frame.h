// The program's entry and exit: start-up (banner and command tail), the one
// error handler, and the finish step by which every run ends.
#ifndef QUIVSORT_APP_PROGRAM_FRAME_H_
#define QUIVSORT_APP_PROGRAM_FRAME_H_

#include "app/program.h"

namespace quiv {

inline constexpr int kExitFinished = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitRejected = 2;
inline constexpr int kExitBreak = 130;

// Runs the whole program on `program` and returns its exit code: 0 for a
// finished run, 1 after the error handler, 2 for a rejected catalogue file,
// 130 after the break of the keyboard line. With 1 and 2, program.cause
// says why ("NAME: what is wrong"). Every file is closed on return.
// Lack of memory (std::bad_alloc) in the run goes through the error handler
// as a run-time error. Never throws a RunTimeError or std::bad_alloc. The
// caller finishes the display afterwards.
int RunProgram(Program& program);

}  // namespace quiv

#endif  // QUIVSORT_APP_PROGRAM_FRAME_H_
