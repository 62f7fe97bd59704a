#include "index/partition_sort.h"

#include "index/label_blocks.h"
#include "index/sort_driver.h"

namespace quiv {

namespace {

// The program's sort counts nothing. A type of this unit's own: the sort's
// functions, instantiated with it, are local to this unit (sort_driver.h).
struct NoTally {
  void Compared(std::uint64_t = 1) {}
  void Exchanged() {}
  void Tested(std::uint64_t = 1) {}
  void Labelled(std::uint64_t) {}
};

}  // namespace

void PartitionSort(std::uint16_t entry_size, std::uint16_t key_start, std::uint16_t key_length,
                   std::span<std::uint16_t> bound_stack, std::span<std::uint8_t> table_block,
                   std::uint16_t start_of_entry1, std::uint16_t count) {
  NoTally tally;
  SortTable<FastestLabelBlocks>(tally, entry_size, key_start, key_length, bound_stack, table_block,
                                start_of_entry1, count);
}

}  // namespace quiv
