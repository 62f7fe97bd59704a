/*
 * Finds entry k by its byte offset in one flat block and reads or writes it there. Record numbers
 * are handled byte by byte, so their layout does not depend on the host's byte order.
 */
#include "index/index_table.h"

#include <cassert>

namespace quiv {

namespace {

// An entry's record number is stored as two bytes, low byte first.
constexpr int kByteBits = 8;
constexpr std::uint16_t kLowByte = 0xFF;

}  // namespace

IndexTable::IndexTable() { block_.fill(0); }

std::int16_t IndexTable::RecordNumber(std::size_t k) const {
  assert(k < kEntries);
  const std::uint8_t* entry = block_.data() + k * kEntrySize;
  // Joined as unsigned first, then read as signed: bytes FE FF give FFFEh, which is -2.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(entry[0] | (entry[1] << kByteBits)));
}

void IndexTable::SetRecordNumber(std::size_t k, std::int16_t record_number) {
  assert(k < kEntries);
  std::uint8_t* entry = block_.data() + k * kEntrySize;
  // As unsigned, the shift below brings in zeros for negative numbers too.
  const auto bits = static_cast<std::uint16_t>(record_number);
  entry[0] = static_cast<std::uint8_t>(bits & kLowByte);
  entry[1] = static_cast<std::uint8_t>(bits >> kByteBits);
}

std::span<std::uint8_t, IndexTable::kKeyLength> IndexTable::Key(std::size_t k) {
  assert(k < kEntries);
  // A view into the block, not a copy: writing through it changes the entry.
  return std::span<std::uint8_t, kKeyLength>(block_.data() + k * kEntrySize + kKeyOffset,
                                             kKeyLength);
}

std::span<const std::uint8_t, IndexTable::kKeyLength> IndexTable::Key(std::size_t k) const {
  assert(k < kEntries);
  return std::span<const std::uint8_t, kKeyLength>(block_.data() + k * kEntrySize + kKeyOffset,
                                                   kKeyLength);
}

}  // namespace quiv
