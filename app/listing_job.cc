#include "app/listing_job.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/load_and_sort.h"
#include "catalog/record_fields.h"
#include "catalog/run_files.h"
#include "console/overprinted_row.h"
#include "console/screen_layout.h"
#include "index/index_table.h"
#include "services/conversions.h"
#include "services/file_snapshot.h"
#include "services/keyboard_line.h"
#include "services/loaded_records.h"
#include "services/numeric_value.h"
#include "services/run_time_error.h"
#include "services/text.h"

namespace quiv {

namespace {

// The band codes that go into the listing, in its three groups: a record
// belongs to a group when its code's value lies strictly between the two
// bounds.
struct Band {
  float above;
  float below;
};
constexpr Band kBands[] = {{0, 10}, {9, 100}, {99, 1000}};

// The loader reads at most one record past a full index table (the one
// that finds it full), and the listing only loaded ones: the bytes of the
// catalogue that a listing can read.
constexpr std::size_t kListedBytes = (IndexTable::kCapacity + 2) * kSlotLength;

void ShowListingNotice(Console& console) {
  console.MoveCursor(kListingNoticeRow, 1);
  console.SetColour(kListingNoticeColour);
  console.PrintLine("QUIVSORT is in Disk Sort mode. This operation");
  console.PrintLine("could take several minutes...you may press ESC");
  console.PrintLine("to abort this operation at any time. You will be");
  console.PrintLine("prompted for the filename that will contain the");
  console.PrintLine(" sorted records.");

  const Text rule(kRuleLength, '\xCD');
  console.SetColour(kRuleColour);
  console.MoveCursor(kUpperRuleRow, 1);
  console.PrintLine(rule);
  console.MoveCursor(kLowerRuleRow, 1);
  console.PrintLine(rule);
}

// The value, as a single, of the band code whose index key is `key`, of
// record `record` of the catalogue (for the cause when it does not fit):
// the code's bytes filled up with blanks, which change no number's value,
// so that the key reads as the code of the record it was taken from.
float BandCodeValue(std::span<const std::uint8_t, IndexTable::kKeyLength> key,
                    std::int32_t record) {
  const std::string_view code(reinterpret_cast<const char*>(key.data()),
                              static_cast<std::size_t>(kBandCodeField.width));
  const FieldPlace place = PlaceOf(kBandCodeField, record);
  return ToSingle(NumericValue(code, place), place);
}

// Whether the band codes whose index keys are `a` and `b` are the same
// bytes, and so the same value.
bool SameBandCode(std::span<const std::uint8_t, IndexTable::kKeyLength> a,
                  std::span<const std::uint8_t, IndexTable::kKeyLength> b) {
  return std::memcmp(a.data(), b.data(), static_cast<std::size_t>(kBandCodeField.width)) == 0;
}

// Whether a band code of `code_value` lies in `band`.
bool IsInBand(float code_value, const Band& band) {
  return code_value > band.above && code_value < band.below;
}

// The groups that a band code of `code_value` belongs to, one bit each,
// group g's bit being 1 << g (the bands overlap: 9.5 is in two).
std::uint8_t GroupsOf(float code_value) {
  std::uint8_t groups = 0;
  for (std::size_t group = 0; group < std::size(kBands); ++group) {
    if (IsInBand(code_value, kBands[group])) groups |= static_cast<std::uint8_t>(1U << group);
  }
  return groups;
}

}  // namespace

Ending RunListing(Console& console, FileTable& files, const AcceptedCatalogue& catalogue) {
  ShowListingNotice(console);

  // The catalogue is read once, through the descriptor the check opened,
  // and every record loaded and listed comes from those bytes. It also
  // stays open, so that an answer naming it is refused.
  const FileSnapshot snapshot(files.file_system(), files.DescriptorOf(kCatalogueFile),
                              catalogue.given_name, kListedBytes);
  LoadedRecords records(snapshot.bytes(), kSlotLength);

  IndexTable table;
  const LoadResult loaded = LoadAndSort(console, records, catalogue, IndexKey::kBandCode, table);
  if (loaded.escaped) return Ending::kFinished;
  const int count = loaded.count;

  const std::optional<Text> answer =
      ReadKeyboardLine(console, "Enter filename to write disk index to: ");
  if (!answer) return Ending::kBreak;
  // An empty answer names no file, and the cause is about no catalogue.
  if (answer->empty())
    FailAlone("no listing file was named: the answer was empty, so nothing was written");
  files.OpenTextFile(kListingFile, *answer);
  console.SetColour(kListedRecordColour);

  // Every group passes over the whole table; a group after the first is
  // only looked for in a table large enough to hold codes of its width
  // (more entries than the bound below the group's codes).
  // A record's band code is read from its key in the table, which lies in
  // the order of the passes, in the first group's pass, and the groups its
  // value belongs to kept for the later ones, a byte an entry: any error in
  // reading it comes in the first pass. A
  // record is read only to be listed, as a view of the loaded bytes, copied
  // only into the listing and onto the screen. The lines gather in the file
  // table and go out in a few large writes; the finish step writes out the
  // rest, also after Esc. A record on the screen's row that a later one
  // covers is not drawn where nobody could see it (OverprintedRow).
  std::vector<std::uint8_t> entry_groups(static_cast<std::size_t>(count) + 1);
  OverprintedRow listed_row(console, kListedRecordRow);
  for (int group = 0; group < 3; ++group) {
    for (int position = 1; position <= count; ++position) {
      if (console.ReadKey() == keys::kEsc) {
        listed_row.Settle();
        return Ending::kFinished;
      }
      const auto entry = static_cast<std::size_t>(position);
      std::uint8_t& groups = entry_groups[entry];
      if (group == 0) {
        // The table is in the order of the codes: most equal the one before,
        // whose value was read without a fault.
        const auto key = std::as_const(table).Key(entry);
        groups = entry > 1 && SameBandCode(key, std::as_const(table).Key(entry - 1))
                     ? entry_groups[entry - 1]
                     : GroupsOf(BandCodeValue(key, table.RecordNumber(entry)));
      }
      if ((groups & (1U << group)) != 0) {
        const std::int16_t record = table.RecordNumber(entry);
        const std::string_view record_text =
            record != 0 ? records.Read(record) : std::string_view();
        files.WriteLine(kListingFile, record_text);
        listed_row.Print(record_text);
      }
    }
    // The table holds at most 4500 entries: their count is exact as a single.
    if (group == 0 && !(static_cast<float>(count) > kBands[1].above)) break;
    if (group == 1 && !(static_cast<float>(count) > kBands[2].above)) break;
  }
  listed_row.Settle();
  return Ending::kFinished;
}

}  // namespace quiv
