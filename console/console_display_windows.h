// The display used when standard output is a Windows console. It writes the
// screen model's cells into the console's buffer, each as its UTF-16 glyph
// with its colours as the cell's attribute (ConsoleCellOf), the whole 80 x 25
// screen in one call at the top left of the console's window, and puts the
// console's cursor where the screen's stands. A window smaller than the
// screen shows what fits; one larger shows the screen at its top left.
// Changes are drawn at most every kBatchInterval; Flush and Finish draw at
// once. After the first write that fails it writes nothing more
// (write_error()).
#ifndef QUIVSORT_CONSOLE_CONSOLE_DISPLAY_WINDOWS_H_
#define QUIVSORT_CONSOLE_CONSOLE_DISPLAY_WINDOWS_H_

#include <chrono>

#include "console/display.h"
#include "console/screen.h"

namespace quiv {

class ConsoleDisplay : public Display {
 public:
  static constexpr std::chrono::milliseconds kBatchInterval{20};

  // Draws on the console screen buffer `output` (a Windows handle), which
  // must stay open. Writes nothing yet.
  explicit ConsoleDisplay(void* output) : output_(output) {}

  // Draws when the last drawing is at least kBatchInterval old; otherwise the
  // change waits for the next drawing. `screen` must outlive the display.
  void Changed(const Screen& screen) override;
  void Flush(const Screen& screen) override;
  // Writes BEL `count` times, which the console sounds.
  void Bell(int count) override;
  // Draws everything and leaves the console's cursor at the start of a
  // fresh line below the lowest row that shows anything (row 1 for a blank
  // screen), scrolling the buffer when that row is its last.
  void Finish(const Screen& screen) override;

  // Draws changes held back by batching once their time has come, and the
  // whole screen anew when the console's size has changed.
  void CatchUp();

 private:
  void Draw(const Screen& screen);

  void* output_;
  const Screen* held_ = nullptr;  // a screen with changes not yet drawn
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_CONSOLE_DISPLAY_WINDOWS_H_
