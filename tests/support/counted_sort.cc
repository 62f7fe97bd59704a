/*
 * Runs the sort template of index/sort_driver.h with a tally that adds its counts to the caller's
 * SortTally, and picks at run time between two instantiations that differ only in their label
 * block type.
 */
#include "tests/support/counted_sort.h"

#include "index/label_blocks.h"
#include "index/sort_driver.h"

namespace quiv {

namespace {

// Holds a reference, so a sort adds to whatever the caller's tally already contains; the figures
// of one sort alone need a tally that starts at zero.
struct CountingTally {
  SortTally& tally;
  void Compared(std::uint64_t n = 1) { tally.comparisons += n; }
  void Exchanged() { ++tally.exchanges; }
  void Tested(std::uint64_t n = 1) { tally.label_tests += n; }
  void Labelled(std::uint64_t n) { tally.labelled += n; }
};

}  // namespace

void PartitionSort(std::uint16_t entry_size, std::uint16_t key_start, std::uint16_t key_length,
                   std::span<std::uint16_t> bound_stack, std::span<std::uint8_t> table_block,
                   std::uint16_t start_of_entry1, std::uint16_t count, SortTally& tally,
                   LabelTests form) {
  CountingTally counting{tally};
  if (form == LabelTests::kScalar) {
    SortTable<ScalarLabelBlocks>(counting, entry_size, key_start, key_length, bound_stack,
                                 table_block, start_of_entry1, count);
  } else {
    SortTable<FastestLabelBlocks>(counting, entry_size, key_start, key_length, bound_stack,
                                  table_block, start_of_entry1, count);
  }
}

}  // namespace quiv
