#include "console/progress_meter.h"

#include "services/conversions.h"
#include "services/run_time_error.h"

namespace quiv {

void DrawEmptyMeter(Console& console, int row, int column) {
  console.MoveCursor(row, column);
  console.SetColour(kEmptyMeterColour);
  console.Print(Text(kMeterCells, kEmptyCell));
}

void UpdateMeter(Console& console, int row, int column, float progress, float total) {
  console.SetColour(kFilledMeterColour);
  if (total == 0) Fail("the progress meter would divide by zero");
  // Evaluated in extended precision: the product first, then the quotient.
  const long double share = static_cast<long double>(progress) * kMeterCells;
  const long double filled = Floor(share / static_cast<long double>(total));
  const Text cell_text(1, kFilledCell);
  // The loop ends by itself at the latest when a cell would leave the row:
  // moving the cursor beyond column 80 raises.
  for (int cell = 0; cell < filled; ++cell) {
    console.MoveCursor(row, column + cell);
    console.Print(cell_text);
  }
}

}  // namespace quiv
