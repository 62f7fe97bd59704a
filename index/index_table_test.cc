/*
 * Checks the table's byte layout through its block, using literal offsets so that a changed class
 * constant is noticed.
 */
#include "index/index_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quiv {
namespace {

TEST(IndexTable, StartsZeroedWithEntriesBackToBack) {
  IndexTable table;
  auto block = table.Block();
  ASSERT_EQ(block.size(), 4501u * 14);
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(table.Key(0).data(), block.data() + 2);
  // The last key starts at byte 63002; its 12 bytes end exactly at the block's size, 63014.
  EXPECT_EQ(table.Key(4500).data(), block.data() + 4500 * 14 + 2);
}

TEST(IndexTable, RecordNumberIsSignedLittleEndian) {
  IndexTable table;
  table.SetRecordNumber(1, 0x1234);
  table.SetRecordNumber(2, -2);
  auto block = table.Block();
  EXPECT_EQ(block[14], 0x34);
  EXPECT_EQ(block[15], 0x12);
  // Entry 2 starts at byte 28; -2 is FFFEh, low byte first.
  EXPECT_EQ(block[28], 0xFE);
  EXPECT_EQ(block[29], 0xFF);
  EXPECT_EQ(table.RecordNumber(1), 0x1234);
  EXPECT_EQ(table.RecordNumber(2), -2);
  EXPECT_EQ(block[16], 0);  // the key is left alone
}

}  // namespace
}  // namespace quiv
