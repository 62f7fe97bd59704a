// The screen's cells as a console that is drawn as cells with attributes
// (the Windows console buffer) holds them: each code page 437 glyph as its
// UTF-16 character, and the colours as the PC text attribute, the
// foreground 0-15 in the low four bits and the background 0-7 in the three
// above. The screen numbers its colours as that attribute does (1 blue,
// 2 green, 4 red, 8 bright), so a colour keeps its number; the background
// is taken as the terminal display takes it, 0-7.
#ifndef QUIVSORT_CONSOLE_CONSOLE_CELL_H_
#define QUIVSORT_CONSOLE_CONSOLE_CELL_H_

#include <cstdint>

#include "console/screen.h"

namespace quiv {

struct ConsoleCell {
  char16_t character = u' ';
  std::uint16_t attribute = 0;
  bool operator==(const ConsoleCell&) const = default;
};

// The console cell that shows `cell`. Every glyph of the code page is one
// UTF-16 unit.
ConsoleCell ConsoleCellOf(const Cell& cell);

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_CONSOLE_CELL_H_
