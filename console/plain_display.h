// The display without a terminal: it writes no control sequence while the
// program runs and, at the end, the final screen as plain UTF-8 text.
#ifndef QUIVSORT_CONSOLE_PLAIN_DISPLAY_H_
#define QUIVSORT_CONSOLE_PLAIN_DISPLAY_H_

#include "console/display.h"

namespace quiv {

class PlainDisplay : public Display {
 public:
  // Writes to the file descriptor `fd`, which must stay open.
  explicit PlainDisplay(int fd) : fd_(fd) {}

  void Flush(const Screen& screen) override { (void)screen; }
  // Writes the final screen text (see ScreenAsText); a failure is kept as
  // write_error().
  void Finish(const Screen& screen) override;

 private:
  int fd_;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_PLAIN_DISPLAY_H_
