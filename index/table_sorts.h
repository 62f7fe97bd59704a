// The two orders the program puts its index table in: by the records'
// names (the sort) and by their band codes (the listing). Both are the
// partition sort on the table's entries, with its exact order of equal keys.
#ifndef QUIVSORT_INDEX_TABLE_SORTS_H_
#define QUIVSORT_INDEX_TABLE_SORTS_H_

#include "index/index_table.h"

namespace quiv {

// Sorts entries 1 to `count` of `table` by their 12-byte name keys. Requires
// count <= IndexTable::kCapacity; a count below 2 leaves the table as it is.
// Allocates nothing.
void SortByName(IndexTable& table, int count);

// Sorts entries 1 to `count` of `table` by the first 3 bytes of their keys,
// the band code. Requires and leaves as SortByName.
void SortByBandCode(IndexTable& table, int count);

}  // namespace quiv

#endif  // QUIVSORT_INDEX_TABLE_SORTS_H_
