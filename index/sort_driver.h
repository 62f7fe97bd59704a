// The partition sort as the program runs it on its own tables (14-byte
// entries behind entry 0, 12- or 3-byte keys): the steps' loop
// (partition_steps.h), with the part at each level handed to the room that
// sorts it fastest while leaving what the steps leave, to the byte:
//   - a part of fewer than kBlockedFrom entries: the plain scans, on keys
//     compared a word at a time (sort_keys.h);
//   - a larger one: the scans in blocks (block_scans.h);
//   - a part of equal keys: its exchanges alone (equal_part.h);
//   - the rest of a part whose partitions turned badly unbalanced
//     kUnbalancedInARow times in a row: a region sorted on labels
//     (labelled_region.h).
// Keeps identical: the table, entry 0 and every bound-stack word, as the
// steps leave them. No caller reads entry 0 or the stack afterwards; they
// are kept so that the tests can hold every room to the steps exchange for
// exchange, not only by the order that comes out. Any other layout is
// sorted by the steps themselves.
//
// Why it pays: on a full table (partition_sort_bench), the steps alone,
// byte by byte, take 402 us on random distinct names, 2.8 ms on ten names
// and 39 ms on one name; this sort takes 144 us, 110 us and 15 us, and
// std::sort on the same entries 150 to 180 us, 150 us and 120 us.
//
// The sort is a template on the form of its label tests (label_blocks.h)
// and on its tally, which is told of the work where it is done:
//   Compared(n = 1): n comparisons of one key with another;
//   Exchanged(): one exchange of two different positions;
//   Tested(n = 1): n tests of labels in a labelled region;
//   Labelled(n): n entries given a label.
// The program's sort (partition_sort.cc) takes a tally that does nothing
// and the fastest form; the tests and the benchmark count, and the tests
// sort with the scalar form too (tests/support/counted_sort.h). Each gives
// its tally a type of its own unit's, so that every function of the sort is
// local to that unit and the compiler inlines the rooms into the loop as in
// one function.
#ifndef QUIVSORT_INDEX_SORT_DRIVER_H_
#define QUIVSORT_INDEX_SORT_DRIVER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "index/block_scans.h"
#include "index/equal_part.h"
#include "index/labelled_region.h"
#include "index/partition_sort.h"
#include "index/partition_steps.h"
#include "index/sort_keys.h"
#include "services/run_time_error.h"

namespace quiv {

// The largest count sorted: every position, level and bound then fits in 16
// bits (none exceeds 2 * count + 1).
inline constexpr std::uint32_t kMaxSortCount = 32766;

// A partition is badly unbalanced when its smaller side holds less than one
// part in kUnbalancedShare of the entries; after kUnbalancedInARow such
// partitions one after the other (of parts that fit a labelled region), the
// rest of the part is sorted on labels.
inline constexpr std::uint32_t kUnbalancedShare = 64;
inline constexpr std::uint32_t kUnbalancedInARow = 2;

namespace sort_driver_detail {

// The steps on a table of 14-byte entries with keys of the order `Keys`.
// Positions, levels and bounds are 16-bit values; they are held in wider
// integers here, which changes nothing up to kMaxSortCount.
template <class Keys, class Tally, class Region>
void Sort(const Keys keys, Tally& tally, Region& region, std::uint16_t* level_value,
          std::uint8_t* scratch, std::uint8_t* entry1, std::size_t key_offset,
          std::uint32_t count) {
  constexpr std::size_t kSize = Moves14::kSize;
  // The key of position p (p >= 1).
  auto key = [&](std::uint32_t p) { return entry1 + (std::size_t{p} - 1) * kSize + key_offset; };
  auto exchange = [&](std::uint32_t a, std::uint32_t b) {
    if (a == b) return;
    tally.Exchanged();
    Moves14{}.Exchange(scratch, entry1 + (std::size_t{a} - 1) * kSize,
                       entry1 + (std::size_t{b} - 1) * kSize);
  };

  std::uint32_t level = 1;
  std::uint32_t lo = 1;
  // Badly unbalanced partitions of parts that fit a labelled region, one
  // after the other.
  std::uint32_t unbalanced = 0;
  level_value[1] = static_cast<std::uint16_t>(count + 1);
  for (;;) {
    const std::uint32_t hi = level_value[level];
    const std::uint32_t part_size = hi - lo;
    if (part_size < kSmallestPartitioned) {
      if (part_size == 2) {
        tally.Compared();
        if (keys.Greater(key(lo), key(lo + 1))) exchange(lo, lo + 1);
      }
      lo = std::uint32_t{level_value[level]} + 1;
      --level;
      if (level == 0) return;
      continue;
    }

    const std::uint32_t mid = (lo - 1 + hi) / 2;
    const auto pivot = keys.Ready(key(mid));
    // A part of equal keys: the first and last keys tell most parts apart.
    auto all_equal = [&] {
      tally.Compared(2);
      if (!keys.Equal(key(lo), pivot) || !keys.Equal(key(hi - 1), pivot)) return false;
      for (std::uint32_t p = lo + 1; p < hi - 1; ++p) {
        if (p == mid) continue;
        tally.Compared();
        if (!keys.Equal(key(p), pivot)) return false;
      }
      return true;
    };
    if (all_equal()) {
      SortEqualPart(exchange, level_value, level, lo, hi);
      lo = hi + 1;
      if (level == 0) return;
      continue;
    }

    std::uint32_t i;
    if (part_size < kBlockedFrom) {
      // Upward scan over positions p to end - 1: the first whose key is
      // greater than the pivot's, or end; it passes the pivot itself without
      // reading it. The downward scan mirrors it.
      auto scan_up = [&](std::uint32_t p, std::uint32_t end) {
        for (; p < end; ++p) {
          if (p == mid) continue;
          tally.Compared();
          if (keys.Above(key(p), pivot)) return p;
        }
        return end;
      };
      auto scan_down = [&](std::uint32_t p, std::uint32_t end) {
        for (; p > end; --p) {
          if (p == mid) continue;
          tally.Compared();
          if (keys.Below(key(p), pivot)) return p;
        }
        return end;
      };
      i = lo - 1;
      std::uint32_t j = hi;
      for (;;) {
        i = scan_up(i + 1, j);
        if (i == j) break;
        j = scan_down(j - 1, i);
        if (j == i) break;
        exchange(i, j);
      }
    } else {
      i = MeetInBlocks(keys, pivot, key, exchange, tally, kSize, lo, hi, mid);
    }
    if (i > mid) --i;
    exchange(i, mid);
    ++level;
    level_value[level] = static_cast<std::uint16_t>(i);

    if (part_size >= kLabelledFrom && part_size <= kLabelledCapacity) {
      const std::uint32_t smaller = std::min(i - lo, hi - 1 - i);
      unbalanced = smaller * kUnbalancedShare < part_size ? unbalanced + 1 : 0;
      if (unbalanced == kUnbalancedInARow) {
        unbalanced = 0;
        region.Run(lo, hi, level - 1, level, lo);
        if (level == 0) return;
      }
    }
  }
}

}  // namespace sort_driver_detail

// The partition sort of partition_sort.h, counting to `tally` and testing
// labels with `Blocks`; the contract is PartitionSort's. The tally counts
// nothing of a table of another layout than the program's, which the steps
// sort.
template <class Blocks, class Tally>
void SortTable(Tally& tally, std::uint16_t entry_size, std::uint16_t key_start,
               std::uint16_t key_length, std::span<std::uint16_t> bound_stack,
               std::span<std::uint8_t> table_block, std::uint16_t start_of_entry1,
               std::uint16_t count) {
  if (count < 2) return;
  // A sort would refuse a table lying among the program's variables; the
  // index table always has a block of its own, so that case cannot arise.
  const std::size_t block_needed = std::size_t{start_of_entry1} + std::size_t{count} * entry_size;
  if (count > kMaxSortCount || bound_stack.size() < BoundStackWords(count) || key_start < 1 ||
      key_length < 1 || std::size_t{key_start} + key_length - 1 > entry_size ||
      table_block.size() < block_needed) {
    Fail("partition sort: parameters outside the sort's storage");
  }
  const bool program_table = entry_size == kProgramEntrySize &&
                             start_of_entry1 >= kProgramEntrySize &&
                             (key_length == Keys12::kLength || key_length == Keys3::kLength);
  if (!program_table) {
    SortByTheSteps(entry_size, key_start, key_length, bound_stack, table_block, start_of_entry1,
                   count);
    return;
  }
  std::uint8_t* const scratch = table_block.data();
  std::uint8_t* const entry1 = table_block.data() + start_of_entry1;
  const std::size_t key_offset = std::size_t{key_start} - 1;
  std::uint16_t* const levels = bound_stack.data();
  LabelScratch room;
  auto sort = [&](auto keys) {
    LabelledRegion<decltype(keys), Tally, Blocks> region(room, keys, tally, levels, scratch, entry1,
                                                         key_offset);
    sort_driver_detail::Sort(keys, tally, region, levels, scratch, entry1, key_offset, count);
  };
  if (key_length == Keys12::kLength) {
    // Entry 0 and entries 1 to count, whose keys the sort holds in their
    // ordered form while it runs.
    auto hold_keys = [&] {
      for (std::size_t e = 0; e <= count; ++e) {
        Keys12Held::Hold(e == 0 ? scratch + key_offset
                                : entry1 + (e - 1) * kProgramEntrySize + key_offset);
      }
    };
    hold_keys();
    sort(Keys12Held{});
    hold_keys();
  } else if (key_offset <= Keys3Wide::kLastStart) {
    sort(Keys3Wide{});
  } else {
    sort(Keys3{});
  }
}

}  // namespace quiv

#endif  // QUIVSORT_INDEX_SORT_DRIVER_H_
