#include "app/catalogue_check.h"

#include "app/disk_index_run.h"
#include "app/ram_sort_run.h"

#include "catalog/acceptance.h"
#include "console/progress_meter.h"
#include "services/conversions.h"
#include "services/number_text.h"

namespace quiv {

namespace {

void ShowNotFound(Console& console) {
  console.SetColour(15);
  console.PrintLine("Volmark Data file not found, or needs to be updated....");
  console.PrintLine("Run NEWFMT.EXE to update an old VOLMARK to the new format, or");
  console.PrintLine("Run QUIV to create new files...");
}

void ShowTooShort(Console& console, bool listing) {
  console.SetColour(14);
  console.Print("You must have at least 10 records to use the ");
  console.Print(listing ? "DISK INDEX" : "SORT");
  console.PrintLine(" function...");
  console.PrintLine("");
  console.PrintLine("Press any key to return to QUIV...");
  console.WaitForKey();
}

}  // namespace

Ending CheckCatalogueAndRun(Program& program) {
  Console& console = program.console;
  const bool listing = Find(program.command_tail, kModeMarker) != 0;

  program.file_name = TrimTrailingBlanks(TrimLeadingBlanks(LeftPart(program.command_tail, 11)));
  program.files.OpenRecordFile(1, program.file_name, 80);
  program.header_text = program.files.ReadRecord(1, 1);

  switch (Accept(program.files.FileLength(1), program.header_text)) {
    case Acceptance::kEmpty:
    case Acceptance::kUnmarked:
      ShowNotFound(console);
      return Ending::kRejected;
    case Acceptance::kTooShort:
      ShowTooShort(console, listing);
      return Ending::kRejected;
    case Acceptance::kAccepted:
      break;
  }

  program.meter_row = 5;
  program.meter_column = 43;
  program.record_estimate = RecordCountEstimate(program.files.FileLength(1));
  program.step = static_cast<float>(IntegerQuotient(ToInt32(program.record_estimate), 10));
  DrawEmptyMeter(console, program.meter_row, program.meter_column);

  console.SetColour(15);
  console.MoveCursor(5, 1);
  console.Print("Loading Approx.");
  console.Print(PrintedNumber(program.record_estimate));
  console.Print(" Records...");

  return listing ? DiskIndexRun(program) : RamSortRun(program);
}

}  // namespace quiv
