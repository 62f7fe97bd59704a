#include "index/partition_sort.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "index/key_order.h"
#include "services/run_time_error.h"

namespace quiv {
namespace {

// Tallies: the sort reports what it does to one of these. NoTally compiles
// to nothing; CountingTally adds to the caller's SortTally. The counted and
// the uncounted sort are the same code.
struct NoTally {
  void Compared(std::uint64_t = 1) {}
  void Exchanged() {}
  void Tested(std::uint64_t = 1) {}
  void Labelled(std::uint64_t) {}
};

struct CountingTally {
  SortTally& tally;
  void Compared(std::uint64_t n = 1) { tally.comparisons += n; }
  void Exchanged() { ++tally.exchanges; }
  void Tested(std::uint64_t n = 1) { tally.label_tests += n; }
  void Labelled(std::uint64_t n) { tally.labelled += n; }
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
  bool Equal(const std::uint8_t* p, const Pivot& v) const {
    return key_order_detail::Ordered8(p) == v.high && key_order_detail::Ordered4(p + 8) == v.low;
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
  bool Equal(const std::uint8_t* p, Pivot v) const { return key_order_detail::Ordered3(p) == v; }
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
  bool Equal(const std::uint8_t* p, Pivot v) const { return CompareKeys(p, v, length) == 0; }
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

// A part lo to hi - 1 of at least 3 entries whose keys are all equal, taken
// up at `level` (whose value is hi). Every scan passes every key, so at each
// level the pivot goes to the part's last position: the part's last entry
// and its middle one are exchanged, the next level holds hi - 1 and sorts
// the part less its last entry, down to a part of two equal entries, which
// stay. Every level from there up to the part's own then ends empty, so the
// steps leave the part at the level below its own, with lo at hi + 1. This
// makes those exchanges and bound-stack writes without the scans.
template <class Exchange>
void SortEqualPart(const Exchange& exchange, std::uint16_t* level_value, std::uint32_t& level,
                   std::uint32_t lo, std::uint32_t hi) {
  const std::uint32_t first_level = level;
  for (std::uint32_t h = hi; h - lo >= 3; --h) {
    exchange(h - 1, (lo - 1 + h) / 2);
    level_value[++level] = static_cast<std::uint16_t>(h - 1);
  }
  level = first_level - 1;
}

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
// other scan: reaching it means that the scans have met there. Every key that
// a block looks at counts as one comparison.
template <class Keys, class Pivot, class KeyAt, class Exchange, class Tally>
std::uint32_t MeetInBlocks(const Keys& keys, const Pivot& pivot, const KeyAt& key,
                           const Exchange& exchange, Tally& tally, std::size_t size,
                           std::uint32_t lo, std::uint32_t hi, std::uint32_t mid) {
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
      tally.Compared(stop - p);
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
      tally.Compared(p - stop);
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

// ---------------------------------------------------------------------------
// Sorting a region on labels.
//
// Where keys repeat, the steps go deep: a part whose pivot holds the largest
// (or smallest) key of the part loses only a few entries per level, and the
// scans pass long runs of keys at every level. Once partitions turn badly
// unbalanced, the rest of the part (the region) is sorted on labels instead:
// every entry of the region gets a 32-bit label, equal for equal keys and in
// the order of the keys, and the steps run on an array of labels and an
// array of entry numbers, with the exchanges done on both. The scans test
// sixteen labels at a time; summaries of blocks of labels and of spans of
// blocks (bounds on their largest and smallest label), and bounds on each
// part from the pivots that split it off, let them pass whole runs of labels
// that cannot stop them. When the region is done, its entries are moved once
// to where the steps put them, and entry 0 gets the entry that the last
// exchange moved first: the same bytes as the exchanges one by one would
// leave.

// The largest region sorted on labels: a full index table.
constexpr std::uint32_t kLabelledCapacity = 4500;
// Regions from this size on are sorted on labels, once partitions turn badly
// unbalanced; smaller parts stay with the keys.
constexpr std::uint32_t kLabelledFrom = 48;
constexpr std::uint32_t kBlock = 16;  // labels per block
constexpr std::uint32_t kBlocksPerSpan = 16;
constexpr std::uint32_t kSpan = kBlock * kBlocksPerSpan;  // labels per span
constexpr std::uint32_t kBlocks = (kLabelledCapacity + kBlock - 1) / kBlock;
constexpr std::uint32_t kSpans = (kLabelledCapacity + kSpan - 1) / kSpan;
// Up to this many distinct 12-byte keys are ranked by search; more by a
// radix sort of the region.
constexpr std::uint32_t kFewKeys = 16;
// The radix sort of many distinct 12-byte keys takes this many leading
// bytes, and sorts what they leave tied by comparisons.
constexpr int kLeadBytes = 3;

// The sort's own room for a region: fixed in size, made on the stack for the
// sort of a table that can use it, never allocated.
struct LabelScratch {
  // Room to the end of the last block: a scan reads whole blocks.
  alignas(16) std::int32_t label[kBlocks * kBlock];
  std::uint16_t entry[kLabelledCapacity];  // the region's entry now at each place
  // Summaries of blocks and spans: at least the largest label there, and
  // at most the smallest.
  std::int32_t block_max[kBlocks];
  std::int32_t block_min[kBlocks];
  std::int32_t span_max[kSpans];
  std::int32_t span_min[kSpans];
  // Bounds on the labels of the part that each level of the region holds,
  // from the pivots that split it off: level region_level + k at [k].
  std::int32_t part_min[kLabelledCapacity + 1];
  std::int32_t part_max[kLabelledCapacity + 1];
  // For ranking 12-byte keys.
  std::uint16_t order[kLabelledCapacity];
  std::uint16_t order_next[kLabelledCapacity];
  std::uint16_t byte_count[kLeadBytes][256];
  std::uint64_t few_high[kFewKeys];
  std::uint32_t few_low[kFewKeys];
};

// Labels of 3-byte keys: the ordered value of the key itself.
template <class KeyAt, class Tally>
void LabelKeys(const Keys3&, LabelScratch& s, const KeyAt& key, std::uint32_t base, std::uint32_t m,
               Tally&) {
  for (std::uint32_t t = 0; t < m; ++t) {
    s.label[t] = static_cast<std::int32_t>(key_order_detail::Ordered3(key(base + t)));
  }
}

// Sorts the `n` places at `run` by `less`: by insertion when they are few,
// else by a heap (no recursion, no room beyond the run).
template <class Less>
void SortRun(std::uint16_t* run, std::uint32_t n, const Less& less) {
  if (n <= 16) {
    for (std::uint32_t k = 1; k < n; ++k) {
      const std::uint16_t t = run[k];
      std::uint32_t at = k;
      for (; at > 0 && less(t, run[at - 1]); --at) run[at] = run[at - 1];
      run[at] = t;
    }
    return;
  }
  auto sift = [&](std::uint32_t root, std::uint32_t size) {
    for (;;) {
      std::uint32_t child = 2 * root + 1;
      if (child >= size) return;
      if (child + 1 < size && less(run[child], run[child + 1])) ++child;
      if (!less(run[root], run[child])) return;
      std::swap(run[root], run[child]);
      root = child;
    }
  };
  for (std::uint32_t root = n / 2; root-- > 0;) sift(root, n);
  for (std::uint32_t size = n; size-- > 1;) {
    std::swap(run[0], run[size]);
    sift(0, size);
  }
}

// Labels of 12-byte keys: the rank of the key among the region's distinct
// keys.
template <class KeyAt, class Tally>
void LabelKeys(const Keys12&, LabelScratch& s, const KeyAt& key, std::uint32_t base,
               std::uint32_t m, Tally& tally) {
  using key_order_detail::Ordered4;
  using key_order_detail::Ordered8;
  // First try a short ordered list of the distinct keys, found by search.
  std::uint32_t few = 0;
  auto search = [&](std::uint64_t high, std::uint32_t low) {
    std::uint32_t a = 0, b = few;  // the first listed key not below (high, low)
    while (a < b) {
      const std::uint32_t c = (a + b) / 2;
      tally.Compared();
      if (s.few_high[c] < high || (s.few_high[c] == high && s.few_low[c] < low)) {
        a = c + 1;
      } else {
        b = c;
      }
    }
    return a;
  };
  bool listed = true;
  for (std::uint32_t t = 0; t < m && listed; ++t) {
    const std::uint8_t* k = key(base + t);
    const std::uint64_t high = Ordered8(k);
    const std::uint32_t low = Ordered4(k + 8);
    const std::uint32_t at = search(high, low);
    if (at < few && s.few_high[at] == high && s.few_low[at] == low) continue;
    if (few == kFewKeys) {
      listed = false;
      break;
    }
    for (std::uint32_t n = few; n > at; --n) {
      s.few_high[n] = s.few_high[n - 1];
      s.few_low[n] = s.few_low[n - 1];
    }
    s.few_high[at] = high;
    s.few_low[at] = low;
    ++few;
  }
  if (listed) {
    for (std::uint32_t t = 0; t < m; ++t) {
      const std::uint8_t* k = key(base + t);
      s.label[t] = static_cast<std::int32_t>(search(Ordered8(k), Ordered4(k + 8)));
    }
    return;
  }

  // Many distinct keys: a radix sort of the region's places by their
  // leading bytes (the first kLeadBytes bytes in which keys differ), one
  // byte at a time from the last of them; then each run of places whose
  // leading bytes agree is sorted by the whole key (runs are short unless
  // many keys share those bytes), and the ranks follow the sorted order.
  const std::uint8_t* const first_key = key(base);
  const std::uint64_t first_high = Ordered8(first_key);
  const std::uint32_t first_low = Ordered4(first_key + 8);
  std::uint64_t high_differs = 0;
  std::uint32_t low_differs = 0;
  for (std::uint32_t t = 1; t < m; ++t) {
    const std::uint8_t* k = key(base + t);
    high_differs |= Ordered8(k) ^ first_high;
    low_differs |= Ordered4(k + 8) ^ first_low;
  }
  int varying[12];  // the key bytes that differ somewhere, last first
  int columns = 0;
  for (int b = 11; b >= 0; --b) {
    const std::uint64_t differs =
        b < 8 ? high_differs >> (8 * (7 - b)) : low_differs >> (8 * (11 - b));
    if ((differs & 0xFF) != 0) varying[columns++] = b;
  }
  const int first_pass = columns > kLeadBytes ? columns - kLeadBytes : 0;
  std::memset(s.byte_count, 0, sizeof s.byte_count);
  for (std::uint32_t t = 0; t < m; ++t) {
    const std::uint8_t* k = key(base + t);
    for (int c = first_pass; c < columns; ++c) {
      ++s.byte_count[c - first_pass][k[varying[c]] ^ 0x80];
    }
    s.order[t] = static_cast<std::uint16_t>(t);
  }
  std::uint16_t* from = s.order;
  std::uint16_t* to = s.order_next;
  for (int c = first_pass; c < columns; ++c) {
    const int b = varying[c];
    std::uint16_t* count = s.byte_count[c - first_pass];
    std::uint32_t sum = 0;
    for (int v = 0; v < 256; ++v) {
      const std::uint32_t n = count[v];
      count[v] = static_cast<std::uint16_t>(sum);
      sum += n;
    }
    for (std::uint32_t n = 0; n < m; ++n) {
      const std::uint16_t t = from[n];
      to[count[key(base + t)[b] ^ 0x80]++] = t;
    }
    std::swap(from, to);
  }
  if (first_pass > 0) {
    auto less = [&](std::uint16_t a, std::uint16_t b) {
      tally.Compared();
      const std::uint8_t* ka = key(base + a);
      const std::uint8_t* kb = key(base + b);
      const std::uint64_t ha = Ordered8(ka), hb = Ordered8(kb);
      return ha != hb ? ha < hb : Ordered4(ka + 8) < Ordered4(kb + 8);
    };
    // The places of a run agree on every byte up to the last leading one
    // (the bytes among them that are not leading are the same in all keys).
    const std::size_t lead = static_cast<std::size_t>(varying[first_pass]) + 1;
    for (std::uint32_t n = 0; n < m;) {
      std::uint32_t end = n + 1;
      while (end < m && std::memcmp(key(base + from[end]), key(base + from[n]), lead) == 0) ++end;
      SortRun(from + n, end - n, less);
      n = end;
    }
  }
  std::int32_t rank = 0;
  const std::uint8_t* previous = key(base + from[0]);
  s.label[from[0]] = 0;
  for (std::uint32_t n = 1; n < m; ++n) {
    const std::uint8_t* k = key(base + from[n]);
    tally.Compared();
    if (Ordered8(k) != Ordered8(previous) || Ordered4(k + 8) != Ordered4(previous + 8)) ++rank;
    s.label[from[n]] = rank;
    previous = k;
  }
}

template <class Keys, class Tally>
class LabelledRegion {
 public:
  LabelledRegion(LabelScratch& scratch, const Keys& keys, Tally& tally, std::uint16_t* level_value,
                 std::uint8_t* scratch_slot, std::uint8_t* entry1, std::size_t key_offset)
      : s_(scratch),
        keys_(keys),
        tally_(tally),
        level_value_(level_value),
        scratch_slot_(scratch_slot),
        entry1_(entry1),
        key_offset_(key_offset) {}

  // Takes over the steps inside the region of positions base to end - 1,
  // the part that level `region_level` holds, right after its partition:
  // `level` is region_level + 1 and holds the pivot's place, `lo` is base.
  // Runs the steps until that part is done, and leaves level and lo as the
  // steps do then (the level below, lo at end + 1).
  void Run(std::uint32_t base, std::uint32_t end, std::uint32_t region_level, std::uint32_t& level,
           std::uint32_t& lo) {
    base_ = base;
    const std::uint32_t m = end - base;
    auto key = [&](std::uint32_t p) { return Entry(p) + key_offset_; };
    LabelKeys(keys_, s_, key, base, m, tally_);
    // The places behind the region in its last block, which the scans read
    // and mask off.
    std::fill(s_.label + m, s_.label + (m + kBlock - 1) / kBlock * kBlock, 0);
    tally_.Labelled(m);
    for (std::uint32_t t = 0; t < m; ++t) s_.entry[t] = static_cast<std::uint16_t>(t);
    for (std::uint32_t b = 0; b * kBlock < m; ++b) {
      const std::int32_t* first = s_.label + b * kBlock;
      const std::int32_t* last = s_.label + std::min(m, (b + 1) * kBlock);
      s_.block_max[b] = *std::max_element(first, last);
      s_.block_min[b] = *std::min_element(first, last);
    }
    const std::uint32_t blocks = (m + kBlock - 1) / kBlock;
    for (std::uint32_t n = 0; n * kSpan < m; ++n) {
      const std::uint32_t first = n * kBlocksPerSpan;
      const std::uint32_t last = std::min(blocks, (n + 1) * kBlocksPerSpan);
      s_.span_max[n] = *std::max_element(s_.block_max + first, s_.block_max + last);
      s_.span_min[n] = *std::min_element(s_.block_min + first, s_.block_min + last);
    }
    moved_ = false;
    // The region's pivot split it into labels up to its own and from it.
    const std::int32_t split = Label(level_value_[level]);
    s_.part_min[0] = split;
    s_.part_max[0] = *std::max_element(s_.block_max, s_.block_max + blocks);
    s_.part_min[1] = *std::min_element(s_.block_min, s_.block_min + blocks);
    s_.part_max[1] = split;

    auto exchange = [this](std::uint32_t a, std::uint32_t b) { Exchange(a, b); };
    for (;;) {
      const std::uint32_t hi = level_value_[level];
      const std::uint32_t part_size = hi - lo;
      if (part_size < 3) {
        if (part_size == 2) {
          tally_.Tested();
          if (Label(lo) > Label(lo + 1)) Exchange(lo, lo + 1);
        }
        lo = std::uint32_t{level_value_[level]} + 1;
        --level;
        if (level < region_level) break;
        continue;
      }
      const std::uint32_t mid = (lo - 1 + hi) / 2;
      const std::int32_t v = Label(mid);
      const std::int32_t part_min = s_.part_min[level - region_level];
      const std::int32_t part_max = s_.part_max[level - region_level];
      if (part_min == part_max || AllEqual(lo, hi, v)) {
        SortEqualPart(exchange, level_value_, level, lo, hi);
        lo = hi + 1;
        if (level < region_level) break;
        continue;
      }
      std::uint32_t i = lo - 1;
      std::uint32_t j = hi;
      // No label of the part lies above the largest bound or below the
      // smallest: a scan for one meets the other scan at once.
      const bool none_above = v >= part_max;
      const bool none_below = v <= part_min;
      for (;;) {
        i = none_above ? j : FindAbove(i + 1, j, v);
        if (i == j) break;
        j = none_below ? i : FindBelow(j - 1, i, v);
        if (j == i) break;
        ExchangeStops(i, j);
      }
      if (i > mid) --i;
      Exchange(i, mid);
      s_.part_min[level - region_level] = v;  // the upper part, taken up later
      ++level;
      level_value_[level] = static_cast<std::uint16_t>(i);
      s_.part_min[level - region_level] = part_min;
      s_.part_max[level - region_level] = v;
    }

    // Entry 0 and the region's entries as the exchanges would have left them.
    if (moved_) std::memcpy(scratch_slot_, Entry(base + first_moved_), Moves14::size);
    for (std::uint32_t t = 0; t < m; ++t) {
      if (s_.entry[t] == t) continue;
      std::uint8_t held[Moves14::size];
      std::memcpy(held, Entry(base + t), Moves14::size);
      std::uint32_t u = t;
      for (;;) {
        const std::uint32_t from = s_.entry[u];
        s_.entry[u] = static_cast<std::uint16_t>(u);
        if (from == t) {
          std::memcpy(Entry(base + u), held, Moves14::size);
          break;
        }
        std::memcpy(Entry(base + u), Entry(base + from), Moves14::size);
        u = from;
      }
    }
  }

 private:
  std::uint8_t* Entry(std::uint32_t p) const {
    return entry1_ + (std::size_t{p} - 1) * Moves14::size;
  }
  std::int32_t Label(std::uint32_t p) const { return s_.label[p - base_]; }

  void Exchange(std::uint32_t a, std::uint32_t b) {
    if (a == b) return;
    tally_.Exchanged();
    const std::uint32_t ta = a - base_, tb = b - base_;
    first_moved_ = s_.entry[ta];
    moved_ = true;
    std::swap(s_.label[ta], s_.label[tb]);
    std::swap(s_.entry[ta], s_.entry[tb]);
    Widen(ta);
    Widen(tb);
  }
  // The exchange of an up stop at a with a down stop at b (a < b): a label
  // below the pivot's moves to a and one above it to b. The summaries of a
  // held the larger label and so bound the smaller from above; only their
  // lower bound can change, and only the upper bound of b's.
  void ExchangeStops(std::uint32_t a, std::uint32_t b) {
    tally_.Exchanged();
    const std::uint32_t ta = a - base_, tb = b - base_;
    first_moved_ = s_.entry[ta];
    moved_ = true;
    const std::int32_t larger = s_.label[ta], smaller = s_.label[tb];
    s_.label[ta] = smaller;
    s_.label[tb] = larger;
    std::swap(s_.entry[ta], s_.entry[tb]);
    std::int32_t& block_min = s_.block_min[ta / kBlock];
    block_min = std::min(block_min, smaller);
    std::int32_t& span_min = s_.span_min[ta / kSpan];
    span_min = std::min(span_min, smaller);
    std::int32_t& block_max = s_.block_max[tb / kBlock];
    block_max = std::max(block_max, larger);
    std::int32_t& span_max = s_.span_max[tb / kSpan];
    span_max = std::max(span_max, larger);
  }
  // Keeps the summaries of place t bounds on the label now there.
  void Widen(std::uint32_t t) {
    const std::int32_t l = s_.label[t];
    const std::uint32_t b = t / kBlock;
    s_.block_max[b] = std::max(s_.block_max[b], l);
    s_.block_min[b] = std::min(s_.block_min[b], l);
    const std::uint32_t n = t / kSpan;
    s_.span_max[n] = std::max(s_.span_max[n], l);
    s_.span_min[n] = std::min(s_.span_min[n], l);
  }

  bool AllEqual(std::uint32_t lo, std::uint32_t hi, std::int32_t v) {
    tally_.Tested(2);
    if (Label(lo) != v || Label(hi - 1) != v) return false;
    for (std::uint32_t p = lo + 1; p < hi - 1; ++p) {
      tally_.Tested();
      if (Label(p) != v) return false;
    }
    return true;
  }

  // The scans over labels. A block is sixteen labels and a span sixteen
  // blocks, each aligned in the region; both have summaries. A scan tests
  // the labels of a block together (four at a time), the block where it
  // starts and the one where it ends masked to its places; in between it
  // passes whole blocks and spans whose summary admits no stop, and a block
  // or span that it looks through without a stop gets its summary made
  // exact.

#if defined(__SSE2__)
  static __m128i Load(const std::int32_t* at) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(at));
  }
  static unsigned Mask(__m128i lanes) { return unsigned(_mm_movemask_ps(_mm_castsi128_ps(lanes))); }
  static __m128i Max(__m128i a, __m128i b) {
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
  }
  static __m128i Min(__m128i a, __m128i b) {
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
  }
  static std::int32_t Largest(__m128i x) {
    x = Max(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = Max(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(x);
  }
  static std::int32_t Smallest(__m128i x) {
    x = Min(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = Min(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(x);
  }
#endif
  static std::uint32_t Lowest(unsigned mask) { return std::uint32_t(__builtin_ctz(mask)); }
  static std::uint32_t Highest(unsigned mask) { return std::uint32_t(31 - __builtin_clz(mask)); }
  // The places of a block from k on, and up to k.
  static unsigned From(std::uint32_t k) { return (0xFFFFu << k) & 0xFFFFu; }
  static unsigned UpTo(std::uint32_t k) { return (2u << k) - 1; }

  // Bit k is set when label 16b + k is above v (Below: below v). When none
  // is, `bound` gets the block's largest (smallest) label.
  unsigned BlockAbove(std::uint32_t b, std::int32_t v, std::int32_t& bound) {
    tally_.Tested(kBlock / 4);
    const std::int32_t* l = s_.label + b * kBlock;
#if defined(__SSE2__)
    const __m128i vv = _mm_set1_epi32(v);
    const __m128i q0 = Load(l), q1 = Load(l + 4), q2 = Load(l + 8), q3 = Load(l + 12);
    const unsigned mask = Mask(_mm_cmpgt_epi32(q0, vv)) | Mask(_mm_cmpgt_epi32(q1, vv)) << 4 |
                          Mask(_mm_cmpgt_epi32(q2, vv)) << 8 | Mask(_mm_cmpgt_epi32(q3, vv)) << 12;
    if (mask == 0) bound = Largest(Max(Max(q0, q1), Max(q2, q3)));
#else
    unsigned mask = 0;
    std::int32_t largest = l[0];
    for (std::uint32_t k = 0; k < kBlock; ++k) {
      mask |= unsigned{l[k] > v} << k;
      largest = std::max(largest, l[k]);
    }
    if (mask == 0) bound = largest;
#endif
    return mask;
  }
  unsigned BlockBelow(std::uint32_t b, std::int32_t v, std::int32_t& bound) {
    tally_.Tested(kBlock / 4);
    const std::int32_t* l = s_.label + b * kBlock;
#if defined(__SSE2__)
    const __m128i vv = _mm_set1_epi32(v);
    const __m128i q0 = Load(l), q1 = Load(l + 4), q2 = Load(l + 8), q3 = Load(l + 12);
    const unsigned mask = Mask(_mm_cmpgt_epi32(vv, q0)) | Mask(_mm_cmpgt_epi32(vv, q1)) << 4 |
                          Mask(_mm_cmpgt_epi32(vv, q2)) << 8 | Mask(_mm_cmpgt_epi32(vv, q3)) << 12;
    if (mask == 0) bound = Smallest(Min(Min(q0, q1), Min(q2, q3)));
#else
    unsigned mask = 0;
    std::int32_t smallest = l[0];
    for (std::uint32_t k = 0; k < kBlock; ++k) {
      mask |= unsigned{l[k] < v} << k;
      smallest = std::min(smallest, l[k]);
    }
    if (mask == 0) bound = smallest;
#endif
    return mask;
  }

  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  // The first place of the whole block b above v, or kNone.
  std::uint32_t WholeBlockAbove(std::uint32_t b, std::int32_t v) {
    tally_.Tested();
    if (s_.block_max[b] <= v) return kNone;
    const unsigned mask = BlockAbove(b, v, s_.block_max[b]);
    return mask != 0 ? b * kBlock + Lowest(mask) : kNone;
  }
  // The last place of the whole block b below v, or kNone.
  std::uint32_t WholeBlockBelow(std::uint32_t b, std::int32_t v) {
    tally_.Tested();
    if (s_.block_min[b] >= v) return kNone;
    const unsigned mask = BlockBelow(b, v, s_.block_min[b]);
    return mask != 0 ? b * kBlock + Highest(mask) : kNone;
  }
  std::uint32_t SpanAbove(std::uint32_t n, std::int32_t v) {
    tally_.Tested();
    if (s_.span_max[n] <= v) return kNone;
    for (std::uint32_t b = n * kBlocksPerSpan; b < (n + 1) * kBlocksPerSpan; ++b) {
      if (const std::uint32_t at = WholeBlockAbove(b, v); at != kNone) return at;
    }
    const std::int32_t* first = s_.block_max + n * kBlocksPerSpan;
    s_.span_max[n] = *std::max_element(first, first + kBlocksPerSpan);
    return kNone;
  }
  std::uint32_t SpanBelow(std::uint32_t n, std::int32_t v) {
    tally_.Tested();
    if (s_.span_min[n] >= v) return kNone;
    for (std::uint32_t b = (n + 1) * kBlocksPerSpan; b > n * kBlocksPerSpan;) {
      if (const std::uint32_t at = WholeBlockBelow(--b, v); at != kNone) return at;
    }
    const std::int32_t* first = s_.block_min + n * kBlocksPerSpan;
    s_.span_min[n] = *std::min_element(first, first + kBlocksPerSpan);
    return kNone;
  }

  // The first position from `from` to `to` - 1 whose label is above v, or
  // `to` when there is none.
  std::uint32_t FindAbove(std::uint32_t from, std::uint32_t to, std::int32_t v) {
    const std::uint32_t t = from - base_;
    const std::uint32_t e = to - base_;
    if (t >= e) return to;
    const std::uint32_t first = t / kBlock;
    const std::uint32_t last = (e - 1) / kBlock;
    std::int32_t unused;
    unsigned mask = BlockAbove(first, v, unused) & From(t % kBlock);
    if (first == last) mask &= UpTo((e - 1) % kBlock);
    if (mask != 0) return first * kBlock + Lowest(mask) + base_;
    if (first == last) return to;
    for (std::uint32_t b = first + 1; b < last;) {
      std::uint32_t at;
      if (b % kBlocksPerSpan == 0 && b + kBlocksPerSpan <= last) {
        at = SpanAbove(b / kBlocksPerSpan, v);
        b += kBlocksPerSpan;
      } else {
        at = WholeBlockAbove(b, v);
        ++b;
      }
      if (at != kNone) return at + base_;
    }
    mask = BlockAbove(last, v, unused) & UpTo((e - 1) % kBlock);
    return mask != 0 ? last * kBlock + Lowest(mask) + base_ : to;
  }

  // The last position from `from` down to `to` + 1 whose label is below v,
  // or `to` when there is none. Requires base <= to.
  std::uint32_t FindBelow(std::uint32_t from, std::uint32_t to, std::int32_t v) {
    const std::uint32_t t = from - base_;
    const std::uint32_t e = to - base_;
    if (t <= e) return to;
    const std::uint32_t first = t / kBlock;
    const std::uint32_t last = (e + 1) / kBlock;
    std::int32_t unused;
    unsigned mask = BlockBelow(first, v, unused) & UpTo(t % kBlock);
    if (first == last) mask &= From((e + 1) % kBlock);
    if (mask != 0) return first * kBlock + Highest(mask) + base_;
    if (first == last) return to;
    for (std::uint32_t b = first - 1; b > last;) {
      std::uint32_t at;
      if (b % kBlocksPerSpan == kBlocksPerSpan - 1 && b >= last + kBlocksPerSpan) {
        at = SpanBelow(b / kBlocksPerSpan, v);
        b -= kBlocksPerSpan;
      } else {
        at = WholeBlockBelow(b, v);
        --b;
      }
      if (at != kNone) return at + base_;
    }
    mask = BlockBelow(last, v, unused) & From((e + 1) % kBlock);
    return mask != 0 ? last * kBlock + Highest(mask) + base_ : to;
  }

  LabelScratch& s_;
  const Keys keys_;
  Tally& tally_;
  std::uint16_t* const level_value_;
  std::uint8_t* const scratch_slot_;
  std::uint8_t* const entry1_;
  const std::size_t key_offset_;
  std::uint32_t base_ = 0;
  bool moved_ = false;
  std::uint16_t first_moved_ = 0;  // the region's entry that the last exchange moved first
};

// Stands for LabelledRegion where the keys or the entries cannot be sorted
// on labels.
struct NoLabels {
  void Run(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t&, std::uint32_t&) {}
};

// The sort proper. Positions, levels and bounds are 16-bit values; they are
// held in wider integers here, which changes nothing up to kMaxCount.
template <bool kLabels, class Keys, class Moves, class Tally, class Region>
void Sort(const Keys keys, const Moves moves, Tally& tally, Region& region,
          std::uint16_t* level_value, std::uint8_t* scratch, std::uint8_t* entry1,
          std::size_t key_offset, std::uint32_t count) {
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
  // Badly unbalanced partitions of parts that could be sorted on labels,
  // one after the other.
  std::uint32_t strikes = 0;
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
      i = MeetInBlocks(keys, pivot, key, exchange, tally, size, lo, hi, mid);
    }
    if (i > mid) --i;
    exchange(i, mid);
    ++level;
    level_value[level] = static_cast<std::uint16_t>(i);

    if constexpr (kLabels) {
      if (part_size >= kLabelledFrom && part_size <= kLabelledCapacity) {
        const std::uint32_t smaller = std::min(i - lo, hi - 1 - i);
        strikes = smaller * 64 < part_size ? strikes + 1 : 0;
        if (strikes == 2) {
          strikes = 0;
          region.Run(lo, hi, level - 1, level, lo);
          if (level == 0) return;
        }
      }
    }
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

  auto plain = [&](auto keys, auto moves) {
    NoLabels none;
    Sort<false>(keys, moves, tally, none, levels, scratch, entry1, key_offset, count);
  };
  // The program's tables: 14-byte entries behind the scratch slot, with
  // 12- or 3-byte keys. Their regions of repeated keys are sorted on labels.
  if (entry_size == 14 && start_of_entry1 >= 14 && (key_length == 12 || key_length == 3)) {
    LabelScratch room;
    auto labelled = [&](auto keys) {
      LabelledRegion<decltype(keys), Tally> region(room, keys, tally, levels, scratch, entry1,
                                                   key_offset);
      Sort<true>(keys, Moves14{}, tally, region, levels, scratch, entry1, key_offset, count);
    };
    if (key_length == 12) {
      labelled(Keys12{});
    } else {
      labelled(Keys3{});
    }
    return;
  }
  auto with_keys = [&](auto moves) {
    if (key_length == 12) {
      plain(Keys12{}, moves);
    } else if (key_length == 3) {
      plain(Keys3{}, moves);
    } else {
      plain(KeysAny{key_length}, moves);
    }
  };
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
