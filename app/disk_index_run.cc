/*
 * Writes a listing in up to three passes over one sorted table: the index is loaded with the band
 * code as key, sorted in memory, and then walked from position 1 once per band, with the records
 * fetched again from the catalogue by number. A key poll before each entry lets Esc stop the
 * listing part way. The listing file is opened after the prompt has been answered, so a broken-off
 * prompt leaves none behind.
 */
#include "app/disk_index_run.h"

#include <vector>

#include "index/index_table.h"
#include "index/loader.h"
#include "index/partition_sort.h"
#include "services/conversions.h"
#include "services/keyboard_line.h"
#include "services/numeric_value.h"
#include "services/text.h"

namespace quiv {

namespace {

constexpr char kEsc[] = "\x1b";

struct Band {
  float low;
  float high;
};
// Both bounds are exclusive, so whole codes fall into 1-9, 10-99 and 100-999, while a value such
// as 9.5 meets the first two bands and is written twice.
constexpr Band kBands[] = {{0, 10}, {9, 100}, {99, 1000}};

void ShowDiskSortNotice(Console& console) {
  console.MoveCursor(13, 1);
  console.SetColour(14);
  console.PrintLine("QUIVSORT is in Disk Sort mode. This operation");
  console.PrintLine("could take several minutes...you may press ESC");
  console.PrintLine("to abort this operation at any time. You will be");
  console.PrintLine("prompted for the filename that will contain the");
  console.PrintLine(" sorted records.");

  const Text rule(78, '\xCD');
  console.SetColour(11);
  console.MoveCursor(9, 1);
  console.PrintLine(rule);
  console.MoveCursor(11, 1);
  console.PrintLine(rule);
}

}  // namespace

Ending DiskIndexRun(Program& program) {
  Console& console = program.console;
  FileTable& files = program.files;
  ShowDiskSortNotice(console);

  IndexTable table;
  const LoadResult loaded = LoadIndexTable(console, files, table, IndexKey::kBandCode,
                                           program.record_estimate, program.step, 5);
  if (loaded.escaped) return Ending::kFinished;
  const int count = loaded.count;

  // With nothing loaded the sort is skipped, but the prompt still comes.
  if (count >= 1) {
    console.PrintLine("   Sorting in RAM...");
    // The bound stack has room for every level the sort can reach.
    std::vector<std::uint16_t> bound_stack(BoundStackWords(static_cast<std::uint16_t>(count)) + 1);
    PartitionSort(14, 3, 3, bound_stack, table.Block(), 14, static_cast<std::uint16_t>(count));
  }

  // The catalogue stays open as loaded: reopening it by name could read the
  // loaded record numbers from another file that took the name meanwhile.

  const std::optional<Text> answer =
      ReadKeyboardLine(console, "Enter filename to write disk index to: ");
  if (!answer) return Ending::kBreak;
  files.OpenTextFile(2, *answer);
  console.SetColour(7);

  for (int band = 0; band < 3; ++band) {
    const Band& limits = kBands[band];
    for (int position = 1; position <= count; ++position) {
      if (console.ReadKey() == kEsc) return Ending::kFinished;
      Text record_text;
      const std::int16_t record = table.RecordNumber(static_cast<std::size_t>(position));
      // Record number 0 is not read; such an entry is judged on an empty text.
      if (record != 0) record_text = files.ReadRecord(1, record);
      const float code_value = ToSingle(NumericValue(MiddlePart(record_text, 24, 3)));
      if (code_value > limits.low && code_value < limits.high) {
        files.WriteLine(2, record_text);
        console.MoveCursor(10, 1);
        console.Print(record_text);
      }
    }
    // A later band is tried when the table has more entries than that band's lower bound: 9
    // entries end after the first band, 50 after the second, and 100 reach the third.
    if (band == 0 && !(count > 9)) break;
    if (band == 1 && !(count > 99)) break;
  }
  return Ending::kFinished;
}

}  // namespace quiv
