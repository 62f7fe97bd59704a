// The partition sort's steps, one exchange at a time: the definition of the
// order in which the sort leaves entries, equal keys included. Every faster
// form of the sort (partition_sort.h and the units it hands parts to) must
// leave the table, entry 0 and the bound stack exactly as these steps do.
//
// The part being sorted is always positions lo to hi - 1. A part of fewer
// than three entries is done (a part of two is exchanged when its first key
// is greater). Otherwise the pivot is the entry at the lower middle position
// mid; an upward scan from lo stops at the first key greater than the
// pivot's, a downward scan from hi - 1 at the first key less than it, both
// passing keys equal to it and the pivot itself; the two stops are exchanged
// and the scans go on until they meet. Where they meet (one lower when that
// is past mid) the pivot is placed, that position is pushed as the bound of
// the next level, and the lower part is sorted before the upper one. Every
// exchange copies entry a into entry 0, entry b into entry a, and entry 0
// into entry b.
#ifndef QUIVSORT_INDEX_PARTITION_STEPS_H_
#define QUIVSORT_INDEX_PARTITION_STEPS_H_

#include <cstdint>
#include <span>

namespace quiv {

// Sorts entries 1 to `count` of the table in `table_block` by the steps
// above, comparing keys byte by byte (key_order.h) where they lie and moving
// entries with literal copies through entry 0 (which may overlap entry 1).
// The parameters mean what they mean for PartitionSort (partition_sort.h):
// E = entry_size, the key the K = key_length bytes from byte S = key_start,
// entry 1 at byte start_of_entry1 of the block.
// Requires what PartitionSort requires; nothing is tested. A count of 0 or
// 1 writes nothing.
void SortByTheSteps(std::uint16_t entry_size, std::uint16_t key_start, std::uint16_t key_length,
                    std::span<std::uint16_t> bound_stack, std::span<std::uint8_t> table_block,
                    std::uint16_t start_of_entry1, std::uint16_t count);

}  // namespace quiv

#endif  // QUIVSORT_INDEX_PARTITION_STEPS_H_
