// The loader: fills the index table from the catalogue's loaded bytes, one
// entry per data record in file order, until the first record that ends the
// data or the end of the file, showing its progress as it goes.
#ifndef QUIVSORT_INDEX_LOADER_H_
#define QUIVSORT_INDEX_LOADER_H_

#include <cstdint>

#include "index/index_table.h"
#include "index/load_progress.h"
#include "services/loaded_records.h"

namespace quiv {

// Which key each entry gets.
enum class IndexKey {
  kName,      // columns 1-12 of the record text: the sort run
  kBandCode,  // columns 24-26 and nine blanks: the listing run, which also
              // watches for Esc while loading
};

struct LoadResult {
  int count = 0;         // entries 1 to count are filled
  bool escaped = false;  // Esc was pressed (band-code load only)
  // The record whose blank first column ended the data, before the end of
  // the file; 0 when the data ran to the end of the file (or Esc ended the
  // load).
  std::int32_t data_end = 0;
};

// The records from the one that ended the data to the end of the file, which
// no run loads.
struct RecordsLeftOut {
  std::int32_t first = 0;  // 0: none
  std::int32_t last = 0;
  // One of them holds more than blanks (or cannot even be read as a
  // record): it is data someone wrote, not a stale slot.
  bool hold_text = false;
};

// What a load that returned `result` left out of `records`. Never raises.
RecordsLeftOut LeftOutOf(const LoadResult& result, LoadedRecords& records);

// Loads `table` from the catalogue's records `records` with `key`, reading
// blocks of `step` records (step >= 1) and showing on `progress` the next record + 1
// of total `estimate` (N) after each block, and N + 1 of N once more at the
// end. A band-code load asks `progress` after every record read whether Esc
// was pressed, and returns at once with escaped set when it was. Raises a
// RunTimeError for a stored length word above 78 and,
// before writing past the table, for a 4501st data record; and whatever
// `progress` raises.
LoadResult LoadIndexTable(LoadProgress& progress, LoadedRecords& records, IndexTable& table,
                          IndexKey key, float estimate, float step);

}  // namespace quiv

#endif  // QUIVSORT_INDEX_LOADER_H_
