// The first half of both jobs: the catalogue's records loaded into the
// index table with the job's key while the loading meter fills, then sorted
// by that key.
#ifndef QUIVSORT_APP_LOAD_AND_SORT_H_
#define QUIVSORT_APP_LOAD_AND_SORT_H_

#include "app/accepted_catalogue.h"
#include "console/console.h"
#include "index/index_table.h"
#include "index/loader.h"
#include "services/loaded_records.h"

namespace quiv {

// Requires the loading display drawn. Loads `table` from the catalogue's
// loaded records with `key` and, when at least one entry was loaded
// and no Esc ended the load, shows "   Sorting in RAM..." and sorts the
// entries by that key. Returns what the loader returned. Raises as the
// loader does.
LoadResult LoadAndSort(Console& console, LoadedRecords& records, const AcceptedCatalogue& catalogue,
                       IndexKey key, IndexTable& table);

}  // namespace quiv

#endif  // QUIVSORT_APP_LOAD_AND_SORT_H_
