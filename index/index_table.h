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

  // The record number of entry k. Requires k < kEntries.
  std::int16_t RecordNumber(std::size_t k) const;
  void SetRecordNumber(std::size_t k, std::int16_t record_number);

  // The 12 key bytes of entry k, where they lie. Requires k < kEntries.
  std::span<std::uint8_t, kKeyLength> Key(std::size_t k);
  std::span<const std::uint8_t, kKeyLength> Key(std::size_t k) const;

  // The whole block, entry 0 at its start (kEntries * kEntrySize bytes).
  std::span<std::uint8_t> Block() { return block_; }
  std::span<const std::uint8_t> Block() const { return block_; }

 private:
  std::array<std::uint8_t, kEntries * kEntrySize> block_;
};

}  // namespace quiv

#endif  // QUIVSORT_INDEX_INDEX_TABLE_H_
