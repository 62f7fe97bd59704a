// The program's keys and entries as the sort's fast rooms handle them: the
// 12-byte name key, held in an ordered form while the sort runs, and the
// 3-byte band code, compared a word at a time with the pivot's key held
// ready in registers, and the 14-byte index entry, exchanged through
// registers. Every answer is the one that the byte-wise order of
// key_order.h gives of the key's own bytes, and every exchange leaves the
// same bytes in the two entries and entry 0 as the literal copies of the
// steps.
#ifndef QUIVSORT_INDEX_SORT_KEYS_H_
#define QUIVSORT_INDEX_SORT_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "index/index_table.h"
#include "index/key_order.h"

namespace quiv {

// The entry size of the program's tables, which the fast rooms require.
inline constexpr std::size_t kProgramEntrySize = IndexTable::kEntrySize;

// Key orders, by pointer to a key's first byte. Ready() takes the pivot's
// key into registers: the pivot does not move while the scans run, so that
// reads the same bytes at the same place. The Flat forms give the same
// answers as Above and Below without a branch.
//
// The shape of a 12-byte key: its length, its two words, its pivot.
struct Keys12 {
  static constexpr std::uint16_t kLength = IndexTable::kKeyLength;
  // The bytes of the key's first word; the second word holds the rest.
  static constexpr std::size_t kHighBytes = key_order_detail::kKeyHeadBytes;
  struct Pivot {
    std::uint64_t high;
    std::uint32_t low;
  };
};

// 12-byte keys held, while the sort runs, in their ordered form: the first
// word of a key stored as the number Ordered8 makes of its bytes, the rest
// as the number Ordered4 makes of them, each in the machine's own byte
// order, so that a key is read as two plain loads. Hold() turns a key into
// that form and back again (it is its own inverse); the sort holds every
// key of the table and entry 0's before it runs and turns them back after,
// and every entry moves whole, so the table leaves the sort in the bytes
// that it would without.
struct Keys12Held {
  static constexpr std::uint16_t kLength = Keys12::kLength;
  static constexpr std::size_t kHighBytes = Keys12::kHighBytes;
  using Pivot = Keys12::Pivot;
  static void Hold(std::uint8_t* p) {
    const std::uint64_t high = key_order_detail::Ordered8(p);
    const std::uint32_t low = key_order_detail::Ordered4(p + kHighBytes);
    std::memcpy(p, &high, sizeof high);
    std::memcpy(p + kHighBytes, &low, sizeof low);
  }
  std::uint64_t High(const std::uint8_t* p) const {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  std::uint32_t Low(const std::uint8_t* p) const {
    std::uint32_t w;
    std::memcpy(&w, p + kHighBytes, sizeof w);
    return w;
  }
  std::uint8_t OrderedByte(const std::uint8_t* p, int b) const {
    constexpr int kBits = key_order_detail::kByteBits;
    constexpr int kHigh = static_cast<int>(kHighBytes);
    constexpr int kAll = kLength;
    return static_cast<std::uint8_t>(b < kHigh ? High(p) >> (kBits * (kHigh - 1 - b))
                                               : Low(p) >> (kBits * (kAll - 1 - b)));
  }
  bool SameLead(const std::uint8_t* a, const std::uint8_t* b, std::size_t lead) const {
    constexpr std::size_t kBits = key_order_detail::kByteBits;
    if (lead <= kHighBytes) return ((High(a) ^ High(b)) >> (kBits * (kHighBytes - lead))) == 0;
    return High(a) == High(b) && ((Low(a) ^ Low(b)) >> (kBits * (kLength - lead))) == 0;
  }
  Pivot Ready(const std::uint8_t* p) const { return {High(p), Low(p)}; }
  bool Above(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = High(p);
    if (high != v.high) return high > v.high;
    return Low(p) > v.low;
  }
  bool Below(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = High(p);
    if (high != v.high) return high < v.high;
    return Low(p) < v.low;
  }
  bool Equal(const std::uint8_t* p, const Pivot& v) const {
    return High(p) == v.high && Low(p) == v.low;
  }
  bool AboveFlat(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = High(p);
    const std::uint32_t low = Low(p);
    return (high > v.high) | ((high == v.high) & (low > v.low));
  }
  bool BelowFlat(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = High(p);
    const std::uint32_t low = Low(p);
    return (high < v.high) | ((high == v.high) & (low < v.low));
  }
  bool Greater(const std::uint8_t* a, const std::uint8_t* b) const {
    const std::uint64_t ha = High(a), hb = High(b);
    if (ha != hb) return ha > hb;
    return Low(a) > Low(b);
  }
};

struct Keys3 {
  static constexpr std::uint16_t kLength = 3;
  using Pivot = std::uint32_t;
  Pivot Ready(const std::uint8_t* p) const { return key_order_detail::Ordered3(p); }
  bool Above(const std::uint8_t* p, Pivot v) const { return key_order_detail::Ordered3(p) > v; }
  bool Below(const std::uint8_t* p, Pivot v) const { return key_order_detail::Ordered3(p) < v; }
  bool Equal(const std::uint8_t* p, Pivot v) const { return key_order_detail::Ordered3(p) == v; }
  bool AboveFlat(const std::uint8_t* p, Pivot v) const { return Above(p, v); }
  bool BelowFlat(const std::uint8_t* p, Pivot v) const { return Below(p, v); }
  bool Greater(const std::uint8_t* a, const std::uint8_t* b) const { return KeyGreater3(a, b); }
};

// Keys3 where the byte after each key lies within its entry, so that a key
// is read as one word: the band code's key in the index entry.
struct Keys3Wide : Keys3 {
  // Where a key must start for the word to end within its entry.
  static constexpr std::size_t kLastStart = kProgramEntrySize - sizeof(std::uint32_t);
  Pivot Ready(const std::uint8_t* p) const { return key_order_detail::Ordered3Wide(p); }
  bool Above(const std::uint8_t* p, Pivot v) const { return key_order_detail::Ordered3Wide(p) > v; }
  bool Below(const std::uint8_t* p, Pivot v) const { return key_order_detail::Ordered3Wide(p) < v; }
  bool Equal(const std::uint8_t* p, Pivot v) const {
    return key_order_detail::Ordered3Wide(p) == v;
  }
  bool AboveFlat(const std::uint8_t* p, Pivot v) const { return Above(p, v); }
  bool BelowFlat(const std::uint8_t* p, Pivot v) const { return Below(p, v); }
  bool Greater(const std::uint8_t* a, const std::uint8_t* b) const {
    return key_order_detail::Ordered3Wide(a) > key_order_detail::Ordered3Wide(b);
  }
};

// Exchanges 14-byte entries that do not overlap entry 0: entry a to the
// scratch slot, entry b to entry a, the scratch slot to entry b, each entry
// moved as two overlapping 8-byte words (bytes 0-7 and 6-13).
struct Moves14 {
  static constexpr std::size_t kSize = kProgramEntrySize;
  static constexpr std::size_t kWord = 8;
  static constexpr std::size_t kTail = kSize - kWord;  // where the second word starts
  void Exchange(std::uint8_t* scratch, std::uint8_t* a, std::uint8_t* b) const {
    std::uint64_t a_head, a_tail, b_head, b_tail;
    std::memcpy(&a_head, a, kWord);
    std::memcpy(&a_tail, a + kTail, kWord);
    std::memcpy(&b_head, b, kWord);
    std::memcpy(&b_tail, b + kTail, kWord);
    std::memcpy(scratch, &a_head, kWord);
    std::memcpy(scratch + kTail, &a_tail, kWord);
    std::memcpy(a, &b_head, kWord);
    std::memcpy(a + kTail, &b_tail, kWord);
    std::memcpy(b, &a_head, kWord);
    std::memcpy(b + kTail, &a_tail, kWord);
  }
};

}  // namespace quiv

#endif  // QUIVSORT_INDEX_SORT_KEYS_H_
