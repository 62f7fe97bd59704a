// A part of equal keys, sorted without its scans. Keeps identical: every
// exchange and every bound-stack write that the steps (partition_steps.h)
// make on a part whose keys are all equal, in their order, and the level
// and lo that the steps leave when the part is done.
//
// Why it is so: every scan passes every key, so at each level the pivot goes
// to the part's last position (the part's last entry and its middle one are
// exchanged), the next level holds hi - 1 and sorts the part less its last
// entry, down to a part of two equal entries, which stay. Every level from
// there up to the part's own then ends empty, so the steps leave the part at
// the level below its own, with lo at hi + 1.
//
// Why it pays: the steps compare count * (count - 1) / 2 pairs of keys on
// such a part; this makes only its exchanges. A full table of one name
// (partition_sort_bench, Key12/AllEqual) is sorted in 15 us with it, in
// 63 us without it (a labelled region then scans the labels), and in 39 ms
// by the steps alone; std::sort takes about 120 us.
#ifndef QUIVSORT_INDEX_EQUAL_PART_H_
#define QUIVSORT_INDEX_EQUAL_PART_H_

#include <cstdint>

namespace quiv {

// The smallest part that the steps partition; smaller ones are done at once.
inline constexpr std::uint32_t kSmallestPartitioned = 3;

// Makes the steps' exchanges and bound-stack writes on the part lo to hi - 1
// (at least kSmallestPartitioned entries, all keys equal), taken up at
// `level`, whose value is hi; `exchange(a, b)` exchanges positions a and b.
// Leaves `level` one below its value on entry; the caller sets lo to hi + 1.
template <class Exchange>
void SortEqualPart(const Exchange& exchange, std::uint16_t* level_value, std::uint32_t& level,
                   std::uint32_t lo, std::uint32_t hi) {
  const std::uint32_t first_level = level;
  for (std::uint32_t h = hi; h - lo >= kSmallestPartitioned; --h) {
    exchange(h - 1, (lo - 1 + h) / 2);
    level_value[++level] = static_cast<std::uint16_t>(h - 1);
  }
  level = first_level - 1;
}

}  // namespace quiv

#endif  // QUIVSORT_INDEX_EQUAL_PART_H_
