/*
 * Turns a command line into an open, accepted catalogue, or into a rejection with its message on
 * the screen. CheckCatalogue picks the job, opens the file, reads record 1 and the length, and
 * hands both to JudgeCatalogue, which touches neither the screen nor the file table. A rejected
 * outcome draws its message and fills `rejection`; the accepted one takes over the estimate and
 * step and draws the loading display.
 */
#include "app/catalogue_check.h"

#include <cstdint>
#include <string>

#include "catalog/run_files.h"
#include "console/progress_meter.h"
#include "console/screen_layout.h"
#include "services/code_page.h"
#include "services/conversions.h"
#include "services/number_text.h"
#include "services/run_time_error.h"

namespace quiv {

namespace {

void ShowNotFound(Console& console) {
  console.SetColour(kNotFoundColour);
  console.PrintLine("Volmark Data file not found, or needs to be updated....");
  console.PrintLine("Run NEWFMT.EXE to update an old VOLMARK to the new format, or");
  console.PrintLine("Run QUIV to create new files...");
}

// Blocks until a key is pressed, so the caller gets its rejection only after that.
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

// Estimate and step stay 0 for a rejected file, so two rejected judgements are equal whenever
// their acceptance is.
Judgement JudgeCatalogue(std::int32_t length, const Text& record1) {
  Judgement judgement;
  judgement.acceptance = Accept(length, record1);
  if (judgement.acceptance == Acceptance::kAccepted) {
    judgement.record_estimate = RecordCountEstimate(length);
    judgement.step =
        static_cast<float>(IntegerQuotient(ToInt32(judgement.record_estimate), kMeterBlocks));
  }
  return judgement;
}

std::optional<AcceptedCatalogue> CheckCatalogue(Console& console, FileTable& files,
                                                const CommandLine& command_line,
                                                std::string& rejection) {
  AcceptedCatalogue catalogue;
  // Find gives 0 when the marker is absent, so a marker anywhere in the tail selects the listing.
  catalogue.job = Find(command_line.tail, kModeMarker) != 0 ? Job::kListing : Job::kSort;
  const bool listing = catalogue.job == Job::kListing;
  catalogue.given_name = command_line.catalogue_name;
  // An empty name is raised as an error before any file is opened; it does not come back through
  // `rejection`.
  if (catalogue.given_name.empty()) Fail("no catalogue file was named (see quivsort --help)");
  const std::string& name = catalogue.given_name;
  bool found = false;
  // A whole name is opened by its host bytes and fitted only for display; otherwise the shown name
  // itself is what gets opened.
  if (command_line.whole_name) {
    catalogue.shown_name = FitShownName(command_line.shown_name);
    found = files.OpenExistingTypedRecordFile(kCatalogueFile, name, kSlotLength);
  } else {
    // A DOS name goes by the code page's rules: "?" and "*" are wildcards.
    catalogue.shown_name = command_line.shown_name;
    found = files.OpenExistingRecordFile(kCatalogueFile, command_line.shown_name, kSlotLength);
  }
  if (!found) {
    ShowNotFound(console);
    rejection = name + ": not found: there is no such file (nothing was created)";
    return std::nullopt;
  }
  // This read also happens for an empty file, which is told apart only by the judgement below.
  catalogue.header_text = files.ReadRecord(kCatalogueFile, 1);

  const std::int32_t length = files.FileLength(kCatalogueFile);
  const Judgement judgement = JudgeCatalogue(length, catalogue.header_text);
  // The rejecting cases return without closing the file here.
  switch (judgement.acceptance) {
    case Acceptance::kEmpty:
      ShowNotFound(console);
      rejection = name + ": not a catalogue file: it is empty";
      return std::nullopt;
    case Acceptance::kUnmarked:
      ShowNotFound(console);
      rejection = name +
                  ": not a catalogue file: its first record holds no control mark, so it is no "
                  "control header of the current format";
      return std::nullopt;
    // The screen message has its "10 records" written out, while this cause computes its figures
    // from the constants: a new minimum length must be changed in both.
    case Acceptance::kTooShort:
      ShowTooShort(console, listing);
      rejection = name + ": too short to " + (listing ? "list" : "sort") + ": " +
                  std::to_string(length) + " bytes, where a catalogue has at least " +
                  std::to_string(kMinimumCatalogueLength) + " (" +
                  std::to_string(kMinimumCatalogueLength / kSlotLength) + " records)";
      return std::nullopt;
    case Acceptance::kAccepted:
      break;
  }

  catalogue.record_estimate = judgement.record_estimate;
  catalogue.step = judgement.step;
  ShowLoading(console, catalogue.record_estimate);
  return catalogue;
}

}  // namespace quiv
