// The program's keys and entries as the sort's fast rooms handle them: the
// 12-byte name key and the 3-byte band code, compared a word at a time with
// the pivot's key held ready in registers, and the 14-byte index entry,
// exchanged through registers. Every answer is the one that the byte-wise
// order of key_order.h gives, and every exchange leaves the same bytes in
// the two entries and entry 0 as the literal copies of the steps.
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
struct Keys12 {
  static constexpr std::uint16_t kLength = IndexTable::kKeyLength;
  // The bytes of the key's first word; the second word holds the rest.
  static constexpr std::size_t kHighBytes = key_order_detail::kKeyHeadBytes;
  struct Pivot {
    std::uint64_t high;
    std::uint32_t low;
  };
  Pivot Ready(const std::uint8_t* p) const {
    return {key_order_detail::Ordered8(p), key_order_detail::Ordered4(p + kHighBytes)};
  }
  bool Above(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = key_order_detail::Ordered8(p);
    if (high != v.high) return high > v.high;
    return key_order_detail::Ordered4(p + kHighBytes) > v.low;
  }
  bool Below(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = key_order_detail::Ordered8(p);
    if (high != v.high) return high < v.high;
    return key_order_detail::Ordered4(p + kHighBytes) < v.low;
  }
  bool Equal(const std::uint8_t* p, const Pivot& v) const {
    return key_order_detail::Ordered8(p) == v.high &&
           key_order_detail::Ordered4(p + kHighBytes) == v.low;
  }
  bool AboveFlat(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = key_order_detail::Ordered8(p);
    const std::uint32_t low = key_order_detail::Ordered4(p + kHighBytes);
    return (high > v.high) | ((high == v.high) & (low > v.low));
  }
  bool BelowFlat(const std::uint8_t* p, const Pivot& v) const {
    const std::uint64_t high = key_order_detail::Ordered8(p);
    const std::uint32_t low = key_order_detail::Ordered4(p + kHighBytes);
    return (high < v.high) | ((high == v.high) & (low < v.low));
  }
  bool Greater(const std::uint8_t* a, const std::uint8_t* b) const { return KeyGreater12(a, b); }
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
