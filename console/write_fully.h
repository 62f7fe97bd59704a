// Writing bytes whole to standard output or standard error, whatever they
// are: a terminal, a file, or a pipe (perhaps set non-blocking by another
// program sharing it). Short and interrupted writes are carried on, and a
// full non-blocking pipe is waited for; every other refusal is a failure.
#ifndef QUIVSORT_CONSOLE_WRITE_FULLY_H_
#define QUIVSORT_CONSOLE_WRITE_FULLY_H_

#include <string_view>

namespace quiv {

// Writes all of `bytes` to `fd`. Returns 0 when every byte is written, else
// the errno value of the failure (EIO when the descriptor took no byte and
// gave no reason). Allocates nothing and uses only async-signal-safe calls,
// so the signal handlers write through it too.
int WriteFully(int fd, std::string_view bytes);

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_WRITE_FULLY_H_
