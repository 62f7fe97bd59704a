// The index table: 4501 index entries of 14 bytes, numbered 0 to 4500, in
// one block of their own that starts out all zero bytes. Entry k lies at
// byte k * 14 of the block; an entry holds a 16-bit signed little-endian
// record number (bytes 1-2) and then a 12-byte key (bytes 3-14). Entry 0 is
// the partition sort's scratch slot and is never filled; entries 1 to 4500
// hold loaded records. The table does nothing on its own: the loader fills
// it, the sort orders it through Block(), and the runs read it back.
#ifndef QUIVSORT_INDEX_INDEX_TABLE_H_
#define QUIVSORT_INDEX_INDEX_TABLE_H_

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quiv {

class IndexTable {
 public:
  static constexpr std::size_t kEntrySize = 14;
  static constexpr std::size_t kKeyOffset = 2;  // the key is bytes 3 to 14
  static constexpr std::size_t kKeyLength = 12;
  static constexpr std::size_t kEntries = 4501;   // entries 0 to 4500
  static constexpr std::size_t kCapacity = 4500;  // filled entries 1 to 4500

  // A table with every byte 0.
  IndexTable();

  IndexTable(const IndexTable&) = delete;
  IndexTable& operator=(const IndexTable&) = delete;

  // The record number of entry k. Requires k < kEntries. These and Key
  // are inline: the loader and both jobs call them for every entry.
  std::int16_t RecordNumber(std::size_t k) const {
    assert(k < kEntries);
    const std::uint8_t* entry = block_.data() + k * kEntrySize;
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(entry[0] | (entry[1] << kByteBits)));
  }
  void SetRecordNumber(std::size_t k, std::int16_t record_number) {
    assert(k < kEntries);
    std::uint8_t* entry = block_.data() + k * kEntrySize;
    const auto bits = static_cast<std::uint16_t>(record_number);
    entry[0] = static_cast<std::uint8_t>(bits & kLowByte);
    entry[1] = static_cast<std::uint8_t>(bits >> kByteBits);
  }

  // The 12 key bytes of entry k, where they lie. Requires k < kEntries.
  std::span<std::uint8_t, kKeyLength> Key(std::size_t k) {
    assert(k < kEntries);
    return std::span<std::uint8_t, kKeyLength>(block_.data() + k * kEntrySize + kKeyOffset,
                                               kKeyLength);
  }
  std::span<const std::uint8_t, kKeyLength> Key(std::size_t k) const {
    assert(k < kEntries);
    return std::span<const std::uint8_t, kKeyLength>(block_.data() + k * kEntrySize + kKeyOffset,
                                                     kKeyLength);
  }

  // The whole block, entry 0 at its start (kEntries * kEntrySize bytes).
  std::span<std::uint8_t> Block() { return block_; }
  std::span<const std::uint8_t> Block() const { return block_; }

 private:
  // An entry's record number is stored as two bytes, low byte first.
  static constexpr int kByteBits = 8;
  static constexpr std::uint16_t kLowByte = 0xFF;

  std::array<std::uint8_t, kEntries * kEntrySize> block_;
};

}  // namespace quiv

#endif  // QUIVSORT_INDEX_INDEX_TABLE_H_
