#include "index/table_sorts.h"

#include <array>
#include <cstdint>

#include "catalog/record_fields.h"
#include "index/partition_sort.h"

namespace quiv {

namespace {

constexpr std::uint16_t kNameLength = IndexTable::kKeyLength;
// The band code is the whole key of the band sort, as the loader stores it.
constexpr auto kBandCodeLength = static_cast<std::uint16_t>(kBandCodeField.width);

void SortByKey(IndexTable& table, int count, std::uint16_t key_length) {
  // Room for every level that a sort of a full table can reach. It is left
  // unfilled: the sort writes each level's word before it reads it, and a
  // shallow sort then never touches the deeper pages of the room.
  std::array<std::uint16_t, BoundStackWords(IndexTable::kCapacity)> bound_stack;
  constexpr auto kEntrySize = static_cast<std::uint16_t>(IndexTable::kEntrySize);
  constexpr auto kKeyStart = static_cast<std::uint16_t>(IndexTable::kKeyOffset + 1);
  PartitionSort(kEntrySize, kKeyStart, key_length, bound_stack, table.Block(), kEntrySize,
                static_cast<std::uint16_t>(count));
}

}  // namespace

void SortByName(IndexTable& table, int count) { SortByKey(table, count, kNameLength); }

void SortByBandCode(IndexTable& table, int count) { SortByKey(table, count, kBandCodeLength); }

}  // namespace quiv
