// Where the screen model is drawn. A display never changes the screen; it
// shows it. The console tells it of every change and asks it to draw
// everything before a key wait, before other programs' work and at the end.
//
// A display that cannot write (standard output full, a pipe whose reader is
// gone, a terminal that hung up) does not stop the run: the run's files
// matter more than its screen, so the run goes on to its end, and the display
// remembers its first failure for the program to report as its outcome.
#ifndef QUIVSORT_CONSOLE_DISPLAY_H_
#define QUIVSORT_CONSOLE_DISPLAY_H_

#include "console/screen.h"

namespace quiv {

class Display {
 public:
  virtual ~Display() = default;

  // The screen has changed. The display may draw now or batch the change.
  virtual void Changed(const Screen& screen) { (void)screen; }

  // Draws every pending change now.
  virtual void Flush(const Screen& screen) = 0;

  // Whether a change may be drawn before the next Flush or Finish. A
  // display that draws only the screens it is flushed or finished with
  // answers false: a change made later, but before the flush, looks the
  // same on it.
  virtual bool ShowsChangesBeforeFlush() const { return true; }

  // Sounds the bell `count` times.
  virtual void Bell(int count) { (void)count; }

  // The program ends (every end but a signal): leaves the final screen shown.
  virtual void Finish(const Screen& screen) = 0;

  // The errno value of the first write of the screen that failed; 0 while
  // every write has succeeded.
  int write_error() const { return write_error_; }

 protected:
  // Keeps `error` unless a failure is kept already.
  void NoteWriteError(int error) {
    if (write_error_ == 0) write_error_ = error;
  }

 private:
  int write_error_ = 0;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_DISPLAY_H_
