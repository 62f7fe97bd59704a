// The display used when standard output is a terminal. It draws the screen at
// the terminal's top left, cell (row r, column c) at terminal row r, column c,
// in SGR colours on a black background, each byte as its code page 437 glyph
// in UTF-8; no byte of a cell ever reaches the terminal raw. It never uses
// the alternate screen, so the last screen stays visible when the program
// ends.
//
// It keeps a copy of what the terminal shows and writes only cells that
// differ, each drawing as one escape stream in one write. Changes are drawn
// at most every kBatchInterval; Flush and Finish draw at once. A terminal
// smaller than 80 x 25 shows what fits, clipped: rows are never wrapped and
// the terminal never scrolls while the program runs. After a signal asks for it (resize, continue
// after stop) the next drawing clears the terminal and draws everything.
// After the first write that fails it writes nothing more (write_error()).
#ifndef QUIVSORT_CONSOLE_TERMINAL_DISPLAY_H_
#define QUIVSORT_CONSOLE_TERMINAL_DISPLAY_H_

#include <array>
#include <chrono>
#include <string>

#include "console/display.h"
#include "console/screen.h"

namespace quiv {

class TerminalDisplay : public Display {
 public:
  static constexpr std::chrono::milliseconds kBatchInterval{20};

  // Draws on the terminal on `fd`, which must stay open. Writes nothing yet;
  // the first drawing clears the terminal and draws the whole screen.
  explicit TerminalDisplay(int fd);

  // Draws when the last drawing is at least kBatchInterval old; otherwise the
  // change waits for the next drawing. `screen` must outlive the display.
  void Changed(const Screen& screen) override;
  // Draws every change now.
  void Flush(const Screen& screen) override;
  // Writes BEL `count` times.
  void Bell(int count) override;
  // Draws everything and leaves the terminal cursor at the start of a fresh
  // line below the lowest row that shows anything (scrolling the terminal
  // when that row is its last; row 1 for a blank screen), colours reset,
  // cursor shown.
  void Finish(const Screen& screen) override;

  // Catches up between changes: carries out a redraw asked for by a signal,
  // and draws changes held back by batching once their time has come.
  void CatchUp();

  // The escape stream that takes the terminal from `before` to `after`, with
  // `rows` x `columns` of the terminal visible; `before` null means the
  // terminal's contents are unknown (it is cleared and all is drawn). Exposed
  // for tests.
  struct Frame {
    std::array<Cell, Screen::kRows * Screen::kColumns> cells;
    int row = 1;
    int column = 1;
    bool operator==(const Frame&) const = default;
  };
  static std::string DrawingStream(const Frame* before, const Frame& after, int rows, int columns);
  static Frame FrameOf(const Screen& screen);

 private:
  void Draw(const Frame& frame);
  void QuerySize();

  int fd_;
  int rows_ = 24;
  int columns_ = 80;
  bool known_ = false;  // drawn_ is what the terminal shows
  bool ever_drawn_ = false;
  int last_shown_row_ = 0;  // of drawn_, within the terminal's rows
  Frame drawn_;
  const Screen* held_ = nullptr;  // a screen with changes not yet drawn
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_TERMINAL_DISPLAY_H_
