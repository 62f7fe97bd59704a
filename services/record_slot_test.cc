#include "services/record_slot.h"

#include <gtest/gtest.h>

#include <string>

namespace quiv {
namespace {

std::string Encoded(const std::string& text) {
  std::string slot(kLengthWordSize + text.size(), '?');
  EXPECT_EQ(EncodeRecordSlot(text, slot.data()), slot.size());
  return slot;
}

TEST(RecordSlotTest, TheLengthWordIsLittleEndian) {
  EXPECT_EQ(Encoded(""), std::string(2, '\0'));
  EXPECT_EQ(Encoded("ABC"), std::string("\x03\0ABC", 5));
  const std::string long_text(300, 'x');  // slots longer than the catalogue's
  EXPECT_EQ(Encoded(long_text), "\x2C\x01" + long_text);
  EXPECT_EQ(RecordSlotLength("\x2C\x01"), 300);
  EXPECT_EQ(RecordSlotLength(std::string("\x4E\0", 2)), 78);
}

TEST(RecordSlotTest, BytesTheFileLacksReadAsZero) {
  struct Case {
    std::string held;  // the slot's bytes as far as the file holds them
    std::string text;  // what a read gives
    bool past_end;
  };
  const Case cases[] = {
      {std::string("\x03\0ABCrest", 9), "ABC", false},
      {std::string("\x03\0ABC", 5), "ABC", false},  // a short last slot
      {std::string("\x05\0AB", 4), std::string("AB\0\0\0", 5), true},
      {"\x02", std::string(2, '\0'), true},  // cut inside the length word
      {"", "", true},                        // wholly past the end
      {std::string(2, '\0'), "", false},
  };
  for (const Case& c : cases) {
    Text text = "left over from an earlier read";
    EXPECT_EQ(DecodeRecordSlot(c.held, RecordSlotLength(c.held), text), c.past_end) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
}  // namespace quiv
