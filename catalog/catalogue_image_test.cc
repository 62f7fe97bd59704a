#include "catalog/catalogue_image.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "services/run_time_error.h"

namespace quiv {
namespace {

std::string Slot(const std::string& text, std::size_t slack) {
  std::string slot;
  slot.push_back(static_cast<char>(text.size()));
  slot.push_back('\0');
  return slot + text + std::string(slack, '\0');
}

// Records put out of order, one shorter than its slot and one put over a
// longer one: the slack of every slot holds 00h, a later put keeps the rest
// of the earlier text, and the image ends with the furthest record's text.
TEST(CatalogueImageTest, HoldsWhatRecordWritesToAnEmptyFileWouldLeave) {
  CatalogueImage image(0);
  image.Put(3, "THIRD");
  image.Put(1, std::string(78, 'H'));
  image.Put(1, "SHORT");
  const std::string header = Slot("SHORT", 0) + std::string(78 - 5, 'H');
  EXPECT_EQ(image.bytes(), header + std::string(80, '\0') + Slot("THIRD", 0));
  image.Put(2, "AB");
  EXPECT_EQ(image.bytes(), header + Slot("AB", 76) + Slot("THIRD", 0));
}

TEST(CatalogueImageTest, ATextLongerThanASlotHoldsIsRefusedAndChangesNothing) {
  CatalogueImage image(0);
  image.Put(1, "HEADER");
  const std::string before(image.bytes());
  EXPECT_THROW(image.Put(2, std::string(79, 'X')), RunTimeError);
  EXPECT_EQ(image.bytes(), before);
}

// An image sent out through windows of several sizes leaves in its sink
// the bytes of the whole image: records in order with slots skipped (a gap
// longer than a window too), shorter and longer texts, and the header put
// again at the end over its placeholder. Bytes the sink never got show as
// 'X'.
TEST(CatalogueImageTest, AnImageSentThroughAWindowLeavesTheWholeImage) {
  struct Put {
    std::int32_t record;
    std::string text;
  };
  std::vector<Put> puts = {{1, std::string(78, 'P')}};
  for (std::int32_t record = 2; record <= 40; ++record) {
    if (record % 7 == 0) continue;
    puts.push_back({record, std::string(static_cast<std::size_t>(record * 5 % 79), 'a')});
  }
  puts.push_back({60, "AFTER A LONG GAP"});
  puts.push_back({61, ""});
  puts.push_back({1, "HEADER"});

  CatalogueImage whole(0);
  for (const Put& put : puts) whole.Put(put.record, put.text);

  for (const std::size_t window : {0u, 80u, 100u, 161u, 1000u, 1u << 16}) {
    std::string file;
    CatalogueImage sent(window, [&file](std::string_view bytes, std::size_t offset) {
      if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), 'X');
      file.replace(offset, bytes.size(), bytes);
    });
    for (const Put& put : puts) sent.Put(put.record, put.text);
    sent.Finish();
    EXPECT_EQ(file, whole.bytes()) << "window " << window;
  }
}

// A sink that fails is not called again; the puts go on, a fault of a put
// is raised first, and Finish raises the sink's failure.
TEST(CatalogueImageTest, ASinkFailureIsRaisedByFinishAfterTheFaultsOfPuts) {
  int calls = 0;
  CatalogueImage image(100, [&calls](std::string_view, std::size_t) {
    ++calls;
    Fail("the sink is full");
  });
  for (std::int32_t record = 1; record <= 5; ++record) image.Put(record, "TEXT");
  EXPECT_EQ(calls, 1);
  EXPECT_THROW(image.Put(6, std::string(79, 'X')), RunTimeError);
  image.Put(1, "HEADER");
  try {
    image.Finish();
    ADD_FAILURE() << "Finish did not raise";
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "the sink is full");
  }
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quiv
