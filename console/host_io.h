// The program's meeting with its host, chosen once at start: a terminal
// display when standard output is a terminal, else the plain display; keys
// from a terminal when standard input is one, else piped keys. A terminal
// that also shows the screen is put in raw mode (terminal_keys.h); one that
// does not is read in lines in its own mode (terminal_line_keys.h), and
// each question that needs a new line is shown on standard error when that
// is a terminal, as the screen is seen by nobody (on a POSIX terminal; the
// Windows console's keys stay raw).
#ifndef QUIVSORT_CONSOLE_HOST_IO_H_
#define QUIVSORT_CONSOLE_HOST_IO_H_

#include <memory>

#include "console/display.h"
#include "console/key_source.h"

namespace quiv {

class TerminalDisplay;

class HostIo {
 public:
  // Picks the display for `output_fd` and the keys for `input_fd` (all must
  // stay open). Requires the signal handling (host_session.h) installed, so
  // that a terminal taken here is given back on every way out. A terminal on
  // input and output is put in raw mode at once, keeping keys typed ahead.
  // Questions go to `error_fd` as said above; -1 for nowhere.
  HostIo(int input_fd, int output_fd, int error_fd = -1);
  // Restore().
  ~HostIo();

  HostIo(const HostIo&) = delete;
  HostIo& operator=(const HostIo&) = delete;

  Display& display() { return *display_; }
  KeySource& keys() { return *keys_; }

  // The orderly end, after the display has finished: gives the terminal its
  // settings back (raw mode off, colours reset, cursor shown). Safe to call
  // more than once.
  void Restore();

 private:
  std::unique_ptr<Display> display_;
  std::unique_ptr<KeySource> keys_;
  TerminalDisplay* terminal_display_ = nullptr;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_HOST_IO_H_
