#include "index/table_sorts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quiv {
namespace {

// Fills entries 1 to n of `table` with `keys` (each padded with blanks to 12
// bytes), entry k getting record number k + 1.
void Fill(IndexTable& table, const std::vector<std::string>& keys) {
  for (std::size_t k = 1; k <= keys.size(); ++k) {
    table.SetRecordNumber(k, static_cast<std::int16_t>(k + 1));
    const std::string key =
        (keys[k - 1] + std::string(IndexTable::kKeyLength, ' ')).substr(0, IndexTable::kKeyLength);
    std::copy(key.begin(), key.end(), table.Key(k).begin());
  }
}

// The record numbers of entries 1 to n, in table order.
std::vector<int> Order(const IndexTable& table, std::size_t n) {
  std::vector<int> records;
  for (std::size_t k = 1; k <= n; ++k) records.push_back(table.RecordNumber(k));
  return records;
}

// Each order compares every byte of its key and none after it: keys that
// differ only in the last byte of the name (the 12th) or of the band code
// (the 3rd) come out in that byte's order, while a difference beyond the
// band code does not count (there the sort's order of equal keys decides,
// which is the order the name sort gives for keys equal in all 12 bytes).
TEST(TableSortsTest, EachOrderComparesTheWholeOfItsKey) {
  const std::vector<std::string> last_name_byte = {"NNNNNNNNNNN5", "NNNNNNNNNNN3", "NNNNNNNNNNN9",
                                                   "NNNNNNNNNNN1", "NNNNNNNNNNN7", "NNNNNNNNNNN2",
                                                   "NNNNNNNNNNN8", "NNNNNNNNNNN4", "NNNNNNNNNNN6"};
  const std::vector<int> by_last_byte = {5, 7, 3, 9, 2, 10, 6, 8, 4};
  IndexTable names;
  Fill(names, last_name_byte);
  SortByName(names, 9);
  EXPECT_EQ(Order(names, 9), by_last_byte);

  std::vector<std::string> last_band_byte;
  for (const std::string& name : last_name_byte) last_band_byte.push_back("12" + name.substr(11));
  IndexTable bands;
  Fill(bands, last_band_byte);
  SortByBandCode(bands, 9);
  EXPECT_EQ(Order(bands, 9), by_last_byte);

  // Equal band codes, names that differ: the band sort leaves them as the
  // name sort leaves keys equal in all 12 bytes.
  std::vector<std::string> beyond_band;
  for (const std::string& name : last_name_byte) beyond_band.push_back("123" + name.substr(11));
  IndexTable beyond;
  Fill(beyond, beyond_band);
  SortByBandCode(beyond, 9);
  IndexTable equal;
  Fill(equal, std::vector<std::string>(9, "123"));
  SortByName(equal, 9);
  EXPECT_EQ(Order(beyond, 9), Order(equal, 9));
}

}  // namespace
}  // namespace quiv
