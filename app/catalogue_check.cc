#include "app/catalogue_check.h"

#include "app/accepted_catalogue.h"
#include "app/listing_job.h"
#include "app/sort_job.h"
#include "catalog/acceptance.h"
#include "catalog/run_files.h"
#include "console/progress_meter.h"
#include "console/screen_layout.h"
#include "services/conversions.h"
#include "services/number_text.h"

namespace quiv {

namespace {

void ShowNotFound(Console& console) {
  console.SetColour(kNotFoundColour);
  console.PrintLine("Volmark Data file not found, or needs to be updated....");
  console.PrintLine("Run NEWFMT.EXE to update an old VOLMARK to the new format, or");
  console.PrintLine("Run QUIV to create new files...");
}

void ShowTooShort(Console& console, bool listing) {
  console.SetColour(kTooShortColour);
  console.Print("You must have at least 10 records to use the ");
  console.Print(listing ? "DISK INDEX" : "SORT");
  console.PrintLine(" function...");
  console.PrintLine("");
  console.PrintLine("Press any key to return to QUIV...");
  console.WaitForKey();
}

void ShowLoading(Console& console, float record_estimate) {
  DrawEmptyMeter(console, kLoadingRow, kMeterColumn);
  console.SetColour(kLoadingColour);
  console.MoveCursor(kLoadingRow, 1);
  console.Print("Loading Approx.");
  console.Print(PrintedNumber(record_estimate));
  console.Print(" Records...");
}

}  // namespace

Ending CheckCatalogueAndRun(Console& console, FileTable& files, const Text& command_tail) {
  const bool listing = Find(command_tail, kModeMarker) != 0;

  AcceptedCatalogue catalogue;
  catalogue.file_name = TrimTrailingBlanks(TrimLeadingBlanks(LeftPart(command_tail, 11)));
  files.OpenRecordFile(kCatalogueFile, catalogue.file_name, kSlotLength);
  catalogue.header_text = files.ReadRecord(kCatalogueFile, 1);

  switch (Accept(files.FileLength(kCatalogueFile), catalogue.header_text)) {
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

  catalogue.record_estimate = RecordCountEstimate(files.FileLength(kCatalogueFile));
  catalogue.step = static_cast<float>(IntegerQuotient(ToInt32(catalogue.record_estimate), 10));
  ShowLoading(console, catalogue.record_estimate);

  return listing ? RunListing(console, files, catalogue) : RunSort(console, files, catalogue);
}

}  // namespace quiv
