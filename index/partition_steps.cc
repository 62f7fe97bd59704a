/*
 * Sorts entries in place without recursion, keeping the upper bounds of unfinished parts in the
 * bound stack. Each pass of the outer loop either finishes a part of fewer than three entries and
 * pops its level, or partitions it and pushes the pivot's place as the next bound.
 */
#include "index/partition_steps.h"

#include <cstddef>
#include <cstring>

#include "index/key_order.h"

namespace quiv {

void SortByTheSteps(std::uint16_t entry_size, std::uint16_t key_start, std::uint16_t key_length,
                    std::span<std::uint16_t> bound_stack, std::span<std::uint8_t> table_block,
                    std::uint16_t start_of_entry1, std::uint16_t count) {
  if (count < 2) return;
  std::uint8_t* const scratch = table_block.data();
  std::uint16_t* const level_value = bound_stack.data();
  auto entry = [&](std::uint16_t p) {
    return table_block.data() + start_of_entry1 + (std::size_t{p} - 1) * entry_size;
  };
  // Less than, equal to or greater than as -1, 0 or 1.
  auto compare = [&](std::uint16_t a, std::uint16_t b) {
    if (a == b) return 0;
    return CompareKeys(entry(a) + key_start - 1, entry(b) + key_start - 1, key_length);
  };
  auto exchange = [&](std::uint16_t a, std::uint16_t b) {
    if (a == b) return;
    std::memmove(scratch, entry(a), entry_size);
    std::memmove(entry(a), entry(b), entry_size);
    std::memmove(entry(b), scratch, entry_size);
  };

  std::uint16_t level = 1;
  std::uint16_t lo = 1;
  // One past the last entry, so the whole table looks like a part bounded by a placed pivot.
  level_value[1] = static_cast<std::uint16_t>(count + 1);
  for (;;) {
    const std::uint16_t hi = level_value[level];
    if (hi - lo < 3) {
      if (hi - lo == 2 && compare(lo, lo + 1) > 0) exchange(lo, lo + 1);
      // The entry at the bound is a pivot already in place, so the next part starts just after it.
      lo = static_cast<std::uint16_t>(level_value[level] + 1);
      --level;
      if (level == 0) return;
      continue;
    }
    // Rounds down: lo 1 and hi 5 give (0 + 5) / 2 = 2.
    const auto mid = static_cast<std::uint16_t>((lo - 1 + hi) / 2);
    auto i = static_cast<std::uint16_t>(lo - 1);
    std::uint16_t j = hi;
    for (;;) {
      do ++i;
      while (i != j && compare(i, mid) <= 0);
      if (i == j) break;
      do --j;
      while (j != i && compare(j, mid) >= 0);
      if (j == i) break;
      exchange(i, j);
    }
    // The scans meet at hi or at a key greater than the pivot's. Past mid, the place one lower
    // belongs to the lower side. Keys 3 1 2 meet at 1, below mid 2, and become 1 3 2.
    if (i > mid) --i;
    exchange(i, mid);
    ++level;
    level_value[level] = i;
  }
}

}  // namespace quiv
