#include "index/partition_sort.h"

#include <algorithm>
#include <cstring>

#include "index/key_order.h"
#include "services/run_time_error.h"

namespace quiv {
namespace {

// Tallies: the sort reports each comparison and exchange of two different
// positions to one of these. NoTally compiles to nothing.
struct NoTally {
  static constexpr bool kCounts = false;
  void Compared() {}
  void Exchanged() {}
};

struct CountingTally {
  static constexpr bool kCounts = true;
  SortTally& tally;
  void Compared() { ++tally.comparisons; }
  void Exchanged() { ++tally.exchanges; }
};

// Key orders. Each compares keys by pointer to their first byte, and can
// hold the pivot's key ready in registers for the scans: the pivot does not
// move while the scans run, so that reads the same bytes at the same place.
struct Keys12 {
  struct Pivot {
    std::uint64_t high;
    std::uint32_t low;
  };
  Pivot Ready(const std::uint8_t* p) const {
    return {key_order_detail::Ordered8(p), key_order_detail::Ordered4(p + 8)};
  }
  bool Above(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = key_order_detail::Ordered8(p);
    if (high != v.high) return high > v.high;
    return key_order_detail::Ordered4(p + 8) > v.low;
  }
  bool Below(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = key_order_detail::Ordered8(p);
    if (high != v.high) return high < v.high;
    return key_order_detail::Ordered4(p + 8) < v.low;
  }
  // The same answers as Above and Below, without a branch.
  bool AboveFlat(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = key_order_detail::Ordered8(p);
    const std::uint32_t low = key_order_detail::Ordered4(p + 8);
    return (high > v.high) | ((high == v.high) & (low > v.low));
  }
  bool BelowFlat(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = key_order_detail::Ordered8(p);
    const std::uint32_t low = key_order_detail::Ordered4(p + 8);
    return (high < v.high) | ((high == v.high) & (low < v.low));
  }
  bool Greater(const std::uint8_t* a, const std::uint8_t* b) const { return KeyGreater12(a, b); }
};

struct Keys3 {
  using Pivot = std::uint32_t;
  Pivot Ready(const std::uint8_t* p) const { return key_order_detail::Ordered3(p); }
  bool Above(const std::uint8_t* p, Pivot v) const { return key_order_detail::Ordered3(p) > v; }
  bool Below(const std::uint8_t* p, Pivot v) const { return key_order_detail::Ordered3(p) < v; }
  bool AboveFlat(const std::uint8_t* p, Pivot v) const { return Above(p, v); }
  bool BelowFlat(const std::uint8_t* p, Pivot v) const { return Below(p, v); }
  bool Greater(const std::uint8_t* a, const std::uint8_t* b) const { return KeyGreater3(a, b); }
};

struct KeysAny {
  std::size_t length;
  using Pivot = const std::uint8_t*;
  Pivot Ready(const std::uint8_t* p) const { return p; }
  bool Above(const std::uint8_t* p, Pivot v) const { return CompareKeys(p, v, length) > 0; }
  bool Below(const std::uint8_t* p, Pivot v) const { return CompareKeys(p, v, length) < 0; }
  bool AboveFlat(const std::uint8_t* p, Pivot v) const { return Above(p, v); }
  bool BelowFlat(const std::uint8_t* p, Pivot v) const { return Below(p, v); }
  bool Greater(const std::uint8_t* a, const std::uint8_t* b) const {
    return CompareKeys(a, b, length) > 0;
  }
};

// Exchanges: entry a to the scratch slot, entry b to entry a, the scratch
// slot to entry b. Moves14 does it through registers for 14-byte entries
// that do not overlap the scratch slot, leaving the same bytes in all three
// places; MovesAny copies literally and allows the scratch slot to overlap
// the entries.
struct Moves14 {
  static constexpr std::size_t size = 14;
  void Exchange(std::uint8_t* scratch, std::uint8_t* a, std::uint8_t* b) const {
    // Each entry as two overlapping 8-byte words (bytes 0-7 and 6-13).
    std::uint64_t a_head, a_tail, b_head, b_tail;
    std::memcpy(&a_head, a, 8);
    std::memcpy(&a_tail, a + 6, 8);
    std::memcpy(&b_head, b, 8);
    std::memcpy(&b_tail, b + 6, 8);
    std::memcpy(scratch, &a_head, 8);
    std::memcpy(scratch + 6, &a_tail, 8);
    std::memcpy(a, &b_head, 8);
    std::memcpy(a + 6, &b_tail, 8);
    std::memcpy(b, &a_head, 8);
    std::memcpy(b + 6, &a_tail, 8);
  }
};

struct MovesAny {
  std::size_t size;
  void Exchange(std::uint8_t* scratch, std::uint8_t* a, std::uint8_t* b) const {
    std::memmove(scratch, a, size);
    std::memmove(a, b, size);
    std::memmove(b, scratch, size);
  }
};

// Parts of at least this many entries are partitioned in blocks.
constexpr std::uint32_t kBlockedFrom = 16;

// The partition of positions lo to hi - 1 around the pivot at mid, done in
// blocks: it makes the same exchanges, in the same order, as the upward and
// downward scans, and returns the position where the scans meet.
//
// Why it is the same: an exchange touches only the two positions where the
// scans stopped, and between the scans nothing has moved yet. So the scans'
// stops are, in order, the positions above the pivot's key counted from the
// left (up_stops) and those below it counted from the right (down_stops) in
// the part as it stood, the pivot itself never among them; the k-th up stop
// and the k-th down stop are exchanged while the up stop lies left of the
// down stop. The stops are found a block of positions at a time, without a
// branch per key, and a block looks only at positions between the two scans,
// which have not moved. A stop found earlier may by now lie at or beyond the
// other scan: reaching it means that the scans have met there.
template <class Keys, class Pivot, class KeyAt, class Exchange>
std::uint32_t MeetInBlocks(const Keys& keys, const Pivot& pivot, const KeyAt& key,
                           const Exchange& exchange, std::size_t size, std::uint32_t lo,
                           std::uint32_t hi, std::uint32_t mid) {
  constexpr std::uint32_t kBlock = 64;
  std::uint32_t up_stops[kBlock];
  std::uint32_t down_stops[kBlock];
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
      const std::uint8_t* k = key(p);
#pragma GCC unroll 4
      for (; p < stop; ++p, k += size) {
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
      const std::uint8_t* k = key(p);
#pragma GCC unroll 4
      for (; p > stop; --p, k -= size) {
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
        const std::uint32_t end = std::min(up_from + kBlock, j);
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
        const std::uint32_t end = down_from - i > kBlock ? down_from - kBlock : i;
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

// The largest count sorted: every position, level and bound then fits in 16
// bits (none exceeds 2 * count + 1).
constexpr std::uint32_t kMaxCount = 32766;

// The sort proper. Positions, levels and bounds are 16-bit values; they are
// held in wider integers here, which changes nothing up to kMaxCount.
template <class Keys, class Moves, class Tally>
void Sort(const Keys keys, const Moves moves, Tally tally, std::uint16_t* level_value,
          std::uint8_t* scratch, std::uint8_t* entry1, std::size_t key_offset,
          std::uint32_t count) {
  const std::size_t size = moves.size;
  // The key of position p (p >= 1).
  auto key = [&](std::uint32_t p) { return entry1 + (std::size_t{p} - 1) * size + key_offset; };
  auto exchange = [&](std::uint32_t a, std::uint32_t b) {
    if (a == b) return;
    tally.Exchanged();
    moves.Exchange(scratch, entry1 + (std::size_t{a} - 1) * size,
                   entry1 + (std::size_t{b} - 1) * size);
  };

  std::uint32_t level = 1;
  std::uint32_t lo = 1;
  level_value[1] = static_cast<std::uint16_t>(count + 1);
  for (;;) {
    const std::uint32_t hi = level_value[level];
    const std::uint32_t part_size = hi - lo;
    if (part_size < 3) {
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
    // Upward scan over positions p to end - 1: the first whose key is
    // greater than the pivot's, or end. It passes the pivot itself without
    // reading it.
    auto scan_up = [&](std::uint32_t p, std::uint32_t end) {
      if (p <= mid && mid < end) {
        for (; p < mid; ++p) {
          tally.Compared();
          if (keys.Above(key(p), pivot)) return p;
        }
        ++p;
      }
      for (; p < end; ++p) {
        tally.Compared();
        if (keys.Above(key(p), pivot)) return p;
      }
      return end;
    };
    // Downward scan over positions p down to end + 1: the first whose key is
    // less than the pivot's, or end.
    auto scan_down = [&](std::uint32_t p, std::uint32_t end) {
      if (p >= mid && mid > end) {
        for (; p > mid; --p) {
          tally.Compared();
          if (keys.Below(key(p), pivot)) return p;
        }
        --p;
      }
      for (; p > end; --p) {
        tally.Compared();
        if (keys.Below(key(p), pivot)) return p;
      }
      return end;
    };
    std::uint32_t i;
    if (Tally::kCounts || part_size < kBlockedFrom) {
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
      i = MeetInBlocks(keys, pivot, key, exchange, size, lo, hi, mid);
    }
    if (i > mid) --i;
    exchange(i, mid);
    ++level;
    level_value[level] = static_cast<std::uint16_t>(i);
  }
}

template <class Tally>
void SortWith(Tally tally, std::uint16_t entry_size, std::uint16_t key_start,
              std::uint16_t key_length, std::span<std::uint16_t> bound_stack,
              std::span<std::uint8_t> table_block, std::uint16_t start_of_entry1,
              std::uint16_t count) {
  if (count < 2) return;
  // A sort would refuse a table lying among the program's variables; the
  // index table always has a block of its own, so that case cannot arise.
  const std::size_t block_needed = std::size_t{start_of_entry1} + std::size_t{count} * entry_size;
  if (count > kMaxCount || bound_stack.size() < BoundStackWords(count) || key_start < 1 ||
      key_length < 1 || std::size_t{key_start} + key_length - 1 > entry_size ||
      table_block.size() < entry_size || table_block.size() < block_needed) {
    Fail("partition sort: parameters outside the sort's storage");
  }

  std::uint8_t* const scratch = table_block.data();
  std::uint8_t* const entry1 = table_block.data() + start_of_entry1;
  const std::size_t key_offset = std::size_t{key_start} - 1;
  std::uint16_t* const levels = bound_stack.data();

  auto with_keys = [&](auto moves) {
    if (key_length == 12) {
      Sort(Keys12{}, moves, tally, levels, scratch, entry1, key_offset, count);
    } else if (key_length == 3) {
      Sort(Keys3{}, moves, tally, levels, scratch, entry1, key_offset, count);
    } else {
      Sort(KeysAny{key_length}, moves, tally, levels, scratch, entry1, key_offset, count);
    }
  };
  // Entries of 14 bytes that lie behind the scratch slot take the fast path.
  if (entry_size == 14 && start_of_entry1 >= 14) {
    with_keys(Moves14{});
  } else {
    with_keys(MovesAny{entry_size});
  }
}

}  // namespace

void PartitionSort(std::uint16_t entry_size, std::uint16_t key_start, std::uint16_t key_length,
                   std::span<std::uint16_t> bound_stack, std::span<std::uint8_t> table_block,
                   std::uint16_t start_of_entry1, std::uint16_t count) {
  SortWith(NoTally{}, entry_size, key_start, key_length, bound_stack, table_block, start_of_entry1,
           count);
}

void PartitionSort(std::uint16_t entry_size, std::uint16_t key_start, std::uint16_t key_length,
                   std::span<std::uint16_t> bound_stack, std::span<std::uint8_t> table_block,
                   std::uint16_t start_of_entry1, std::uint16_t count, SortTally& tally) {
  SortWith(CountingTally{tally}, entry_size, key_start, key_length, bound_stack, table_block,
           start_of_entry1, count);
}

}  // namespace quiv
