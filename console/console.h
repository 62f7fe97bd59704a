// The program's one console: the screen model, the display that shows it and
// the keys that reach it. Every operation changes the screen by its printing
// rules and tells the display; waits draw everything first.
#ifndef QUIVSORT_CONSOLE_CONSOLE_H_
#define QUIVSORT_CONSOLE_CONSOLE_H_

#include <string_view>

#include "console/display.h"
#include "console/key.h"
#include "console/key_source.h"
#include "console/screen.h"
#include "services/text.h"

namespace quiv {

class Console {
 public:
  // Both must outlive the console.
  Console(Display& display, KeySource& keys) : display_(display), keys_(keys) {}

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  void ClearScreen();
  void SetColour(int foreground);
  // Raises a RunTimeError for a row outside 1-25 or a column outside 1-80.
  // This and Print are inline: the listing does both for every record.
  void MoveCursor(int row, int column) {
    screen_.MoveCursor(row, column);
    Changed();
  }
  // Prints `item` by the screen's printing rules; PrintLine ends the line
  // after it.
  void Print(std::string_view item) {
    screen_.Print(item);
    Changed();
  }
  void PrintLine(std::string_view item);
  void Bell();

  // Read key: never waits. Takes the oldest waiting key, or gives no key
  // when none waits.
  Key ReadKey();

  // A key wait: draws the screen and waits until a key is pressed or piped
  // input has ended. Raises a RunTimeError when the keys cannot be read (a
  // read error, a terminal that has hung up).
  void WaitForKey();

  // The next key of the keyboard line, after drawing the screen; no key
  // when piped input has ended. Raises as WaitForKey does.
  Key WaitLineKey();

  // Draws every pending change now.
  void Flush();

  // Whether the display may draw a change before the next flush (see
  // Display::ShowsChangesBeforeFlush).
  bool ShowsChangesBeforeFlush() const { return display_.ShowsChangesBeforeFlush(); }

  // The orderly end of the program: the display shows the final screen.
  void Finish();

 private:
  void Changed() {
    if (const int bells = screen_.TakeBells(); bells > 0) display_.Bell(bells);
    display_.Changed(screen_);
  }

  Screen screen_;
  Display& display_;
  KeySource& keys_;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_CONSOLE_H_
