// A region of the sort sorted on labels that stand for its keys. Keeps
// identical: every exchange and bound-stack write that the steps
// (partition_steps.h) make inside the region, in their order, the entries
// as they leave them and entry 0 as the region's last exchange leaves it
// (which only the tests read, sort_driver.h says why).
//
// Where keys repeat, the steps go deep: a part whose pivot holds the largest
// (or smallest) key of the part loses only a few entries per level, and the
// scans pass long runs of keys at every level. Once partitions turn badly
// unbalanced (sort_driver.h decides when), the rest of the part (the region)
// is sorted on labels instead: every entry of the region gets a 32-bit
// label, equal for equal keys and in the order of the keys, and the steps
// run on an array of labels and an array of entry numbers, with the
// exchanges done on both. The scans test a block of labels at a time
// (label_blocks.h); summaries of blocks of labels and of spans of blocks
// (bounds on their largest and smallest label), and bounds on each part from
// the pivots that split it off, let them pass whole runs of labels that
// cannot stop them. When the region is done, its entries are moved once to
// where the steps put them, and entry 0 gets the entry that the last
// exchange moved first: the same bytes as the exchanges one by one would
// leave. Only the program's tables are sorted so (14-byte entries, 12- or
// 3-byte keys).
//
// Why it pays: where the steps go deep, every level scans what is left of
// the part. On a full table (partition_sort_bench) of two names in random
// order the sort takes 74 us with labelled regions and 6.7 ms without
// (Key12/TwoKeys), of ten names 110 us and 1.0 ms (Key12/TenKeys), of a
// hundred names 204 us and 263 us (Key12/HundredKeys).
#ifndef QUIVSORT_INDEX_LABELLED_REGION_H_
#define QUIVSORT_INDEX_LABELLED_REGION_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "index/equal_part.h"
#include "index/index_table.h"
#include "index/label_blocks.h"
#include "index/sort_keys.h"

namespace quiv {

// The largest region sorted on labels: a full index table.
inline constexpr std::uint32_t kLabelledCapacity = IndexTable::kCapacity;
// Regions from this size on are sorted on labels, once partitions turn badly
// unbalanced; smaller parts stay with the keys.
inline constexpr std::uint32_t kLabelledFrom = 48;

namespace labelled_region_detail {

// Blocks of labels per span, and labels per span.
constexpr std::uint32_t kBlocksPerSpan = 16;
constexpr std::uint32_t kSpan = kLabelBlock * kBlocksPerSpan;
constexpr std::uint32_t kBlocks = (kLabelledCapacity + kLabelBlock - 1) / kLabelBlock;
constexpr std::uint32_t kSpans = (kLabelledCapacity + kSpan - 1) / kSpan;
// Up to this many distinct 12-byte keys are ranked by search; more by a
// radix sort of the region.
constexpr std::uint32_t kFewKeys = 16;
// The radix sort of many distinct 12-byte keys takes this many leading
// bytes, and sorts what they leave tied by comparisons.
constexpr int kLeadBytes = 3;
// The values of one byte.
constexpr int kByteValues = 256;
// A part is told to hold one label throughout this many labels at a time.
constexpr std::uint32_t kEqualGroup = 8;
// Runs of up to this many places are sorted by insertion, longer ones by a
// heap.
constexpr std::uint32_t kInsertionRun = 16;

}  // namespace labelled_region_detail

// The sort's own room for a region: fixed in size (about 85 KB), made on the
// stack for the sort of a table that can use it, never allocated.
struct LabelScratch {
  static constexpr std::uint32_t kBlocks = labelled_region_detail::kBlocks;
  static constexpr std::uint32_t kSpans = labelled_region_detail::kSpans;
  static constexpr std::uint32_t kFewKeys = labelled_region_detail::kFewKeys;
  static constexpr int kLeadBytes = labelled_region_detail::kLeadBytes;
  // Room to the end of the last block: a scan reads whole blocks.
  alignas(kLabelBlockAlignment) std::int32_t label[kBlocks * kLabelBlock];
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
  std::uint16_t byte_count[kLeadBytes][labelled_region_detail::kByteValues];
  std::uint64_t few_high[kFewKeys];
  std::uint32_t few_low[kFewKeys];
};

namespace labelled_region_detail {

// Labels of 3-byte keys (Keys3 or Keys3Wide): the ordered value of the key
// itself.
template <class Keys, class KeyAt, class Tally>
requires std::is_base_of_v<Keys3, Keys>
void LabelKeys(const Keys& keys, LabelScratch& s, const KeyAt& key, std::uint32_t base,
               std::uint32_t m, Tally&) {
  for (std::uint32_t t = 0; t < m; ++t) {
    s.label[t] = static_cast<std::int32_t>(keys.Ready(key(base + t)));
  }
}

// Sorts the `n` places at `run` by `less`: by insertion when they are few,
// else by a heap (no recursion, no room beyond the run).
template <class Less>
void SortRun(std::uint16_t* run, std::uint32_t n, const Less& less) {
  if (n <= kInsertionRun) {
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
template <class Keys, class KeyAt, class Tally>
requires(Keys::kLength == Keys12::kLength) void LabelKeys(const Keys& keys, LabelScratch& s,
                                                          const KeyAt& key, std::uint32_t base,
                                                          std::uint32_t m, Tally& tally) {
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
    const std::uint64_t high = keys.High(k);
    const std::uint32_t low = keys.Low(k);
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
      s.label[t] = static_cast<std::int32_t>(search(keys.High(k), keys.Low(k)));
    }
    return;
  }

  // Many distinct keys: a radix sort of the region's places by their
  // leading bytes (the first kLeadBytes bytes in which keys differ), one
  // byte at a time from the last of them; then each run of places whose
  // leading bytes agree is sorted by the whole key (runs are short unless
  // many keys share those bytes), and the ranks follow the sorted order.
  const std::uint8_t* const first_key = key(base);
  const std::uint64_t first_high = keys.High(first_key);
  const std::uint32_t first_low = keys.Low(first_key);
  std::uint64_t high_differs = 0;
  std::uint32_t low_differs = 0;
  for (std::uint32_t t = 1; t < m; ++t) {
    const std::uint8_t* k = key(base + t);
    high_differs |= keys.High(k) ^ first_high;
    low_differs |= keys.Low(k) ^ first_low;
  }
  constexpr int kKeyBytes = Keys12::kLength;
  constexpr int kHighBytes = Keys12::kHighBytes;
  constexpr int kByteBits = key_order_detail::kByteBits;
  constexpr std::uint64_t kByteMask = 0xFF;
  int varying[kKeyBytes];  // the key bytes that differ somewhere, last first
  int columns = 0;
  for (int b = kKeyBytes - 1; b >= 0; --b) {
    const std::uint64_t differs = b < kHighBytes
                                      ? high_differs >> (kByteBits * (kHighBytes - 1 - b))
                                      : low_differs >> (kByteBits * (kKeyBytes - 1 - b));
    if ((differs & kByteMask) != 0) varying[columns++] = b;
  }
  const int first_pass = columns > kLeadBytes ? columns - kLeadBytes : 0;
  std::memset(s.byte_count, 0, sizeof s.byte_count);
  for (std::uint32_t t = 0; t < m; ++t) {
    const std::uint8_t* k = key(base + t);
    for (int c = first_pass; c < columns; ++c) {
      ++s.byte_count[c - first_pass][keys.OrderedByte(k, varying[c])];
    }
    s.order[t] = static_cast<std::uint16_t>(t);
  }
  std::uint16_t* from = s.order;
  std::uint16_t* to = s.order_next;
  for (int c = first_pass; c < columns; ++c) {
    const int b = varying[c];
    std::uint16_t* count = s.byte_count[c - first_pass];
    std::uint32_t sum = 0;
    for (int v = 0; v < kByteValues; ++v) {
      const std::uint32_t n = count[v];
      count[v] = static_cast<std::uint16_t>(sum);
      sum += n;
    }
    for (std::uint32_t n = 0; n < m; ++n) {
      const std::uint16_t t = from[n];
      to[count[keys.OrderedByte(key(base + t), b)]++] = t;
    }
    std::swap(from, to);
  }
  if (first_pass > 0) {
    auto less = [&](std::uint16_t a, std::uint16_t b) {
      tally.Compared();
      const std::uint8_t* ka = key(base + a);
      const std::uint8_t* kb = key(base + b);
      const std::uint64_t ha = keys.High(ka), hb = keys.High(kb);
      return ha != hb ? ha < hb : keys.Low(ka) < keys.Low(kb);
    };
    // The places of a run agree on every byte up to the last leading one
    // (the bytes among them that are not leading are the same in all keys).
    const std::size_t lead = static_cast<std::size_t>(varying[first_pass]) + 1;
    for (std::uint32_t n = 0; n < m;) {
      std::uint32_t end = n + 1;
      while (end < m && keys.SameLead(key(base + from[end]), key(base + from[n]), lead)) ++end;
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
    if (keys.High(k) != keys.High(previous) || keys.Low(k) != keys.Low(previous)) ++rank;
    s.label[from[n]] = rank;
    previous = k;
  }
}

// Sorts a region on labels of keys of the order `Keys` (Keys12, Keys12Held,
// Keys3 or Keys3Wide) in a table of 14-byte entries, counting to a `Tally` (sort_driver.h) and
// testing blocks of labels with `Blocks` (label_blocks.h).
template <class Keys, class Tally, class Blocks>
class LabelledRegion {
 public:
  // The region's room, the tally, the bound stack (level k at
  // level_value[k]), entry 0, entry 1 and the key's offset in an entry.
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
    std::fill(s_.label + m, s_.label + (m + kLabelBlock - 1) / kLabelBlock * kLabelBlock, 0);
    tally_.Labelled(m);
    for (std::uint32_t t = 0; t < m; ++t) s_.entry[t] = static_cast<std::uint16_t>(t);
    for (std::uint32_t b = 0; b * kLabelBlock < m; ++b) {
      const std::int32_t* first = s_.label + b * kLabelBlock;
      const std::int32_t* last = s_.label + std::min(m, (b + 1) * kLabelBlock);
      s_.block_max[b] = *std::max_element(first, last);
      s_.block_min[b] = *std::min_element(first, last);
    }
    const std::uint32_t blocks = (m + kLabelBlock - 1) / kLabelBlock;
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
      if (part_size < kSmallestPartitioned) {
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
    if (moved_) std::memcpy(scratch_slot_, Entry(base + first_moved_), kProgramEntrySize);
    for (std::uint32_t t = 0; t < m; ++t) {
      if (s_.entry[t] == t) continue;
      std::uint8_t held[kProgramEntrySize];
      std::memcpy(held, Entry(base + t), kProgramEntrySize);
      std::uint32_t u = t;
      for (;;) {
        const std::uint32_t from = s_.entry[u];
        s_.entry[u] = static_cast<std::uint16_t>(u);
        if (from == t) {
          std::memcpy(Entry(base + u), held, kProgramEntrySize);
          break;
        }
        std::memcpy(Entry(base + u), Entry(base + from), kProgramEntrySize);
        u = from;
      }
    }
  }

 private:
  std::uint8_t* Entry(std::uint32_t p) const {
    return entry1_ + (std::size_t{p} - 1) * kProgramEntrySize;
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
    std::int32_t& block_min = s_.block_min[ta / kLabelBlock];
    block_min = std::min(block_min, smaller);
    std::int32_t& span_min = s_.span_min[ta / kSpan];
    span_min = std::min(span_min, smaller);
    std::int32_t& block_max = s_.block_max[tb / kLabelBlock];
    block_max = std::max(block_max, larger);
    std::int32_t& span_max = s_.span_max[tb / kSpan];
    span_max = std::max(span_max, larger);
  }
  // Keeps the summaries of place t bounds on the label now there.
  void Widen(std::uint32_t t) {
    const std::int32_t l = s_.label[t];
    const std::uint32_t b = t / kLabelBlock;
    s_.block_max[b] = std::max(s_.block_max[b], l);
    s_.block_min[b] = std::min(s_.block_min[b], l);
    const std::uint32_t n = t / kSpan;
    s_.span_max[n] = std::max(s_.span_max[n], l);
    s_.span_min[n] = std::min(s_.span_min[n], l);
  }

  bool AllEqual(std::uint32_t lo, std::uint32_t hi, std::int32_t v) {
    tally_.Tested(2);
    if (Label(lo) != v || Label(hi - 1) != v) return false;
    // The labels between, a group at a time: a part of many equal keys is
    // looked through at every level, and a test per label cost the listing's
    // band sort 0.2 M instructions.
    const std::int32_t* l = s_.label + (lo + 1 - base_);
    std::uint32_t left = hi - lo - 2;
    for (; left >= kEqualGroup; left -= kEqualGroup, l += kEqualGroup) {
      tally_.Tested(kEqualGroup / kLabelsPerTest);
      std::int32_t differs = 0;
      for (std::uint32_t k = 0; k < kEqualGroup; ++k) differs |= l[k] ^ v;
      if (differs != 0) return false;
    }
    for (; left > 0; --left, ++l) {
      tally_.Tested();
      if (*l != v) return false;
    }
    return true;
  }

  // The scans over labels. A block is kLabelBlock labels and a span
  // kBlocksPerSpan blocks, each aligned in the region; both have summaries.
  // A scan tests the labels of a block together, the block where it starts
  // and the one where it ends masked to its places; in between it passes
  // whole blocks and spans whose summary admits no stop, and a block or span
  // that it looks through without a stop gets its summary made exact.

  static std::uint32_t Lowest(unsigned mask) { return std::uint32_t(__builtin_ctz(mask)); }
  static std::uint32_t Highest(unsigned mask) {
    return std::uint32_t(kMaskBits - 1 - __builtin_clz(mask));
  }
  // The places of a block from k on, and up to k.
  static unsigned From(std::uint32_t k) { return (kWholeBlock << k) & kWholeBlock; }
  static unsigned UpTo(std::uint32_t k) { return (2u << k) - 1; }

  // Bit k is set when label kLabelBlock * b + k is above v (Below: below v).
  // When none is, `bound` gets the block's largest (smallest) label.
  unsigned BlockAbove(std::uint32_t b, std::int32_t v, std::int32_t& bound) {
    tally_.Tested(kLabelBlock / kLabelsPerTest);
    return Blocks::Above(s_.label + b * kLabelBlock, v, bound);
  }
  unsigned BlockBelow(std::uint32_t b, std::int32_t v, std::int32_t& bound) {
    tally_.Tested(kLabelBlock / kLabelsPerTest);
    return Blocks::Below(s_.label + b * kLabelBlock, v, bound);
  }

  static constexpr std::uint32_t kNone = ~std::uint32_t{0};         // no place found
  static constexpr int kMaskBits = 32;                              // the bits of a mask's word
  static constexpr unsigned kWholeBlock = (1u << kLabelBlock) - 1;  // every place of a block

  // The first place of the whole block b above v, or kNone.
  std::uint32_t WholeBlockAbove(std::uint32_t b, std::int32_t v) {
    tally_.Tested();
    if (s_.block_max[b] <= v) return kNone;
    const unsigned mask = BlockAbove(b, v, s_.block_max[b]);
    return mask != 0 ? b * kLabelBlock + Lowest(mask) : kNone;
  }
  // The last place of the whole block b below v, or kNone.
  std::uint32_t WholeBlockBelow(std::uint32_t b, std::int32_t v) {
    tally_.Tested();
    if (s_.block_min[b] >= v) return kNone;
    const unsigned mask = BlockBelow(b, v, s_.block_min[b]);
    return mask != 0 ? b * kLabelBlock + Highest(mask) : kNone;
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
    const std::uint32_t first = t / kLabelBlock;
    const std::uint32_t last = (e - 1) / kLabelBlock;
    std::int32_t unused;
    unsigned mask = BlockAbove(first, v, unused) & From(t % kLabelBlock);
    if (first == last) mask &= UpTo((e - 1) % kLabelBlock);
    if (mask != 0) return first * kLabelBlock + Lowest(mask) + base_;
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
    mask = BlockAbove(last, v, unused) & UpTo((e - 1) % kLabelBlock);
    return mask != 0 ? last * kLabelBlock + Lowest(mask) + base_ : to;
  }

  // The last position from `from` down to `to` + 1 whose label is below v,
  // or `to` when there is none. Requires base <= to.
  std::uint32_t FindBelow(std::uint32_t from, std::uint32_t to, std::int32_t v) {
    const std::uint32_t t = from - base_;
    const std::uint32_t e = to - base_;
    if (t <= e) return to;
    const std::uint32_t first = t / kLabelBlock;
    const std::uint32_t last = (e + 1) / kLabelBlock;
    std::int32_t unused;
    unsigned mask = BlockBelow(first, v, unused) & UpTo(t % kLabelBlock);
    if (first == last) mask &= From((e + 1) % kLabelBlock);
    if (mask != 0) return first * kLabelBlock + Highest(mask) + base_;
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
    mask = BlockBelow(last, v, unused) & From((e + 1) % kLabelBlock);
    return mask != 0 ? last * kLabelBlock + Highest(mask) + base_ : to;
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

}  // namespace labelled_region_detail

using labelled_region_detail::LabelledRegion;

}  // namespace quiv

#endif  // QUIVSORT_INDEX_LABELLED_REGION_H_
