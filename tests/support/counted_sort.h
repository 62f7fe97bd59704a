// The partition sort with its work counted, for the tests and the
// benchmark: the same code as the program's sort (index/sort_driver.h),
// instantiated with a tally that adds up what it did, and, for the tests,
// with the scalar form of the label tests that an x86-64 build of the
// program never takes.
#ifndef QUIVSORT_TESTS_SUPPORT_COUNTED_SORT_H_
#define QUIVSORT_TESTS_SUPPORT_COUNTED_SORT_H_

#include <cstdint>
#include <span>

namespace quiv {

// What one sort did, as the sort ran it:
//   comparisons: comparisons of one key with another, whether by a scan, in
//     a part of two, to find a part of equal keys, or to label keys. A scan
//     in blocks counts every key that it looks at, which may include keys
//     beyond the place where the scans meet.
//   exchanges: the exchanges of two different positions that the steps make;
//     the same whichever way the sort makes them.
//   label_tests: where a part is sorted on labels, its tests of labels: one
//     per label tested alone, one per four labels tested together, one per
//     summary of a block or span of labels consulted.
//   labelled: entries given a label (each time their part is labelled).
// A table of another layout than the program's is sorted by the steps,
// which count nothing.
struct SortTally {
  std::uint64_t comparisons = 0;
  std::uint64_t exchanges = 0;
  std::uint64_t label_tests = 0;
  std::uint64_t labelled = 0;
};

// The form of the label tests that a counted sort takes.
enum class LabelTests { kFastest, kScalar };

// PartitionSort (index/partition_sort.h), adding what it did to `tally`,
// with the label tests of `form`. Same contract, same result.
void PartitionSort(std::uint16_t entry_size, std::uint16_t key_start, std::uint16_t key_length,
                   std::span<std::uint16_t> bound_stack, std::span<std::uint8_t> table_block,
                   std::uint16_t start_of_entry1, std::uint16_t count, SortTally& tally,
                   LabelTests form = LabelTests::kFastest);

}  // namespace quiv

#endif  // QUIVSORT_TESTS_SUPPORT_COUNTED_SORT_H_
