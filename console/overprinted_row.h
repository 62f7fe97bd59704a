// A row that texts are printed over one after another, each from column 1,
// as the listing shows every record it writes on one row. Where the display
// draws only flushed screens, a text that a later one covers whole is never
// printed: the texts wait, and the screen gets those that still show when
// the row is settled. Cell for cell, cursor and colour, the screen is then
// the one that printing every text would have left; on any other display
// every text is printed at once.
#ifndef QUIVSORT_CONSOLE_OVERPRINTED_ROW_H_
#define QUIVSORT_CONSOLE_OVERPRINTED_ROW_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "console/console.h"
#include "console/screen.h"

namespace quiv {

class OverprintedRow {
 public:
  // The row `row` (1-25) of `console`, which must outlive it; nothing is
  // printed yet.
  OverprintedRow(Console& console, int row);

  OverprintedRow(const OverprintedRow&) = delete;
  OverprintedRow& operator=(const OverprintedRow&) = delete;

  // As console.MoveCursor(row, 1) and console.Print(text), now or at the
  // next Settle. `text` must stay valid until then. Never fails.
  void Print(std::string_view text);

  // Puts the waiting texts on the screen; after it the screen is the one
  // that every Print so far has left. Texts that wait when the row goes are
  // never printed: a run that fails clears the screen before it is shown.
  void Settle();

 private:
  Console& console_;
  int row_;
  bool late_;
  // The texts that still show, in the order printed: each is longer than
  // every one after it, so no more than one for each length fits the row.
  std::array<std::string_view, Screen::kColumns + 1> waiting_;
  std::size_t waiting_count_ = 0;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_OVERPRINTED_ROW_H_
