// The program's standard streams before and after the run: descriptors 0, 1
// and 2 made safe to use, a one-line complaint on standard error for what
// the screen cannot carry, and --help or --version written out.
#ifndef QUIVSORT_APP_STANDARD_STREAMS_H_
#define QUIVSORT_APP_STANDARD_STREAMS_H_

#include <string_view>

#include "app/program.h"

namespace quiv {

// The descriptors of standard input, output and error, on every host.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Writes "quivsort: <what>[: <cause of error>]" as one line, in one write,
// on `fd`, control bytes shown as "?"; a failure has nobody left to be
// reported to. Allocates nothing,
// so that it serves when memory has run out. `error` 0 adds no cause.
void WriteCauseLine(int fd, const char* what, int error = 0);

// WriteCauseLine on standard error.
void Complain(const char* what, int error = 0);

// Writes on `fd`, once the screen is finished, what the run leaves for
// standard error, one line each: the notes of `program`, its cause, and,
// when `screen_error` is not 0, that the screen could not be written (with
// that error), saying so when the sorted catalogue is in place all the same.
void WriteRunReport(int fd, const Program& program, int screen_error);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// the first file the program opens (the catalogue) cannot take one of them
// and receive the screen or an error line. Returns false when that cannot
// be done. Sets `output_was_closed` to whether descriptor 1 was closed: the
// screen then has nowhere to go.
bool OpenClosedStandardDescriptors(bool& output_was_closed);

// Writes `text` (--help, --version) on standard output. Returns exit code 0,
// or 1 with "<what>" and the cause on standard error when it cannot be
// written (also when standard output was closed).
int PrintText(std::string_view text, bool output_was_closed, const char* what);

}  // namespace quiv

#endif  // QUIVSORT_APP_STANDARD_STREAMS_H_
