/*
 * Fills the index table and sorts it by the same key, so that both jobs can walk its entries in
 * order from position 1.
 */
#include "app/load_and_sort.h"

#include "app/meter_load_progress.h"
#include "console/screen_layout.h"
#include "index/table_sorts.h"

namespace quiv {

LoadResult LoadAndSort(Console& console, LoadedRecords& records, const AcceptedCatalogue& catalogue,
                       IndexKey key, IndexTable& table) {
  MeterLoadProgress progress(console, kLoadingRow);
  const LoadResult loaded =
      LoadIndexTable(progress, records, table, key, catalogue.record_estimate, catalogue.step);
  // An escaped or empty load goes back unsorted; the caller tells the two apart by `escaped`.
  if (loaded.escaped || loaded.count < 1) return loaded;
  console.PrintLine("   Sorting in RAM...");
  if (key == IndexKey::kName) {
    SortByName(table, loaded.count);
  } else {
    SortByBandCode(table, loaded.count);
  }
  return loaded;
}

}  // namespace quiv
