// The partition of one part in blocks, without a branch per key. Keeps
// identical: the exchanges that the upward and downward scans of the steps
// (partition_steps.h) make on the part, in the same order, and the position
// where the scans meet.
//
// Why it is the same: an exchange touches only the two positions where the
// scans stopped, and between the scans nothing has moved yet. So the scans'
// stops are, in order, the positions above the pivot's key counted from the
// left (the up stops) and those below it counted from the right (the down
// stops) in the part as it stood, the pivot itself never among them; the
// k-th up stop and the k-th down stop are exchanged while the up stop lies
// left of the down stop. The stops are found a block of positions at a
// time, and a block looks only at positions between the two scans, which
// have not moved. A stop found earlier may by now lie at or beyond the
// other scan: reaching it means that the scans have met there. Every key
// that a block looks at counts as one comparison, so a counted sort may
// count keys beyond the place where the scans meet.
//
// Why it pays: a scan's stop depends on the keys, which a branch cannot
// predict; collecting stops with the comparison as a number keeps the loop
// straight. On a full table (partition_sort_bench) of random distinct names
// the sort takes 144 us with these scans and 210 us with the plain scans
// (Key12/RandomDistinct), of ten names 110 us and 183 us (Key12/TenKeys).
#ifndef QUIVSORT_INDEX_BLOCK_SCANS_H_
#define QUIVSORT_INDEX_BLOCK_SCANS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quiv {

// Parts of at least this many entries are partitioned in blocks; below it,
// the scans' setting up costs more than their branches.
inline constexpr std::uint32_t kBlockedFrom = 16;

// Positions that a blocked scan looks at in one go: the room for the stops
// of one block.
inline constexpr std::uint32_t kScanBlock = 64;

// Partitions positions lo to hi - 1 around the pivot at mid, whose key
// `keys` holds ready as `pivot`; `key(p)` is the key of position p,
// `exchange(a, b)` exchanges two positions, `entry_size` is the distance of
// one key from the next. Returns the position where the scans meet. Requires
// lo <= mid < hi.
template <class Keys, class Pivot, class KeyAt, class Exchange, class Tally>
std::uint32_t MeetInBlocks(const Keys& keys, const Pivot& pivot, const KeyAt& key,
                           const Exchange& exchange, Tally& tally, std::size_t entry_size,
                           std::uint32_t lo, std::uint32_t hi, std::uint32_t mid) {
  std::uint32_t up_stops[kScanBlock];
  std::uint32_t down_stops[kScanBlock];
  std::uint32_t up_count = 0, up_next = 0;
  std::uint32_t down_count = 0, down_next = 0;
  std::uint32_t up_from = lo;        // the next position to look at upward
  std::uint32_t down_from = hi - 1;  // the next position to look at downward
  std::uint32_t i = lo - 1;
  std::uint32_t j = hi;
  // find_up collects the up stops among positions from to end - 1, and
  // find_down the down stops among positions from down to end + 1; both pass
  // over the pivot without reading it.
  auto find_up = [&](std::uint32_t from, std::uint32_t end) {
    auto run = [&](std::uint32_t p, std::uint32_t stop) {
      if (p >= stop) return;
      tally.Compared(stop - p);
      const std::uint8_t* k = key(p);
#pragma GCC unroll 4
      for (; p < stop; ++p, k += entry_size) {
        up_stops[up_count] = p;
        up_count += keys.AboveFlat(k, pivot);
      }
    };
    if (from <= mid && mid < end) {
      run(from, mid);
      run(mid + 1, end);
    } else {
      run(from, end);
    }
  };
  auto find_down = [&](std::uint32_t from, std::uint32_t end) {
    auto run = [&](std::uint32_t p, std::uint32_t stop) {
      if (p <= stop) return;
      tally.Compared(p - stop);
      const std::uint8_t* k = key(p);
#pragma GCC unroll 4
      for (; p > stop; --p, k -= entry_size) {
        down_stops[down_count] = p;
        down_count += keys.BelowFlat(k, pivot);
      }
    };
    if (from >= mid && mid > end) {
      run(from, mid);
      run(mid - 1, end);
    } else {
      run(from, end);
    }
  };
  for (;;) {
    // Upward scan: the next up stop, unless the scans meet at j first.
    if (up_next == up_count) {
      up_count = up_next = 0;
      while (up_count == 0 && up_from < j) {
        const std::uint32_t end = std::min(up_from + kScanBlock, j);
        find_up(up_from, end);
        up_from = end;
      }
      if (up_count == 0) return j;
    }
    const std::uint32_t up = up_stops[up_next++];
    if (up >= j) return j;
    i = up;
    // Downward scan: the next down stop, unless the scans meet at i first.
    if (down_next == down_count) {
      down_count = down_next = 0;
      while (down_count == 0 && down_from > i) {
        const std::uint32_t end = down_from - i > kScanBlock ? down_from - kScanBlock : i;
        find_down(down_from, end);
        down_from = end;
      }
      if (down_count == 0) return i;
    }
    const std::uint32_t down = down_stops[down_next++];
    if (down <= i) return i;
    j = down;
    exchange(i, j);
  }
}

}  // namespace quiv

#endif  // QUIVSORT_INDEX_BLOCK_SCANS_H_
