// The progress meter: a gauge of ten cells on one screen row that fills as
// work is done. It keeps no state of its own beyond what is on the screen:
// each update recomputes how many cells progress and total call for and
// draws them from the first, so cells once filled stay filled. Both
// operations set the console's colour and leave it set.
#ifndef QUIVSORT_CONSOLE_PROGRESS_METER_H_
#define QUIVSORT_CONSOLE_PROGRESS_METER_H_

#include <cstdint>

#include "console/console.h"
#include "console/screen_layout.h"

namespace quiv {

inline constexpr int kMeterCells = 10;
// The work a meter shows is cut into this many blocks, one a cell: the
// loader and the rewrite update it after every block.
inline constexpr std::int32_t kMeterBlocks = kMeterCells;
inline constexpr int kMeterColumn = 43;
inline constexpr int kEmptyMeterColour = kWhite;
inline constexpr int kFilledMeterColour = kYellow;
inline constexpr char kEmptyCell = '\xF9';   // small bullet
inline constexpr char kFilledCell = '\xFE';  // small square

// Draws the ten empty cells from `row`, `column` in colour 15 as one printed
// item. Leaves colour 15 set and the cursor right of the tenth cell. Raises a
// RunTimeError (before drawing anything) for a position the cursor cannot
// take.
void DrawEmptyMeter(Console& console, int row, int column);

// Sets colour 14 and draws floor(progress * 10 / total) filled cells from
// `row`, `column`, each after moving the cursor to it. Draws nothing for a
// count of 0 or less and never an empty cell; a progress above total draws
// cells beyond the tenth. Leaves colour 14 set and the cursor right of the
// last cell drawn. Raises a RunTimeError for a total of 0 (with colour 14
// already set and no cell drawn), and when a cell would lie beyond column 80
// (the cells before it stay drawn).
void UpdateMeter(Console& console, int row, int column, float progress, float total);

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_PROGRESS_METER_H_
