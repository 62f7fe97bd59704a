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

  // Draws nothing; remembers `screen` (which must outlive the display) as
  // the one last shown.
  void Flush(const Screen& screen) override { flushed_ = &screen; }
  bool ShowsChangesBeforeFlush() const override { return false; }
  // Writes the final screen text (see ScreenAsText); a failure is kept as
  // write_error().
  void Finish(const Screen& screen) override;

  // The screen of the last Flush (the console flushes before every wait);
  // null before any.
  const Screen* flushed() const { return flushed_; }

 private:
  int fd_;
  const Screen* flushed_ = nullptr;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_PLAIN_DISPLAY_H_
