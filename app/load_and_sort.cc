#include "app/load_and_sort.h"

#include "console/screen_layout.h"
#include "index/table_sorts.h"

namespace quiv {

LoadResult LoadAndSort(Console& console, FileTable& files, const AcceptedCatalogue& catalogue,
                       IndexKey key, IndexTable& table) {
  const LoadResult loaded = LoadIndexTable(console, files, table, key, catalogue.record_estimate,
                                           catalogue.step, kLoadingRow);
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
