#include "catalog/catalogue_image.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace quiv
