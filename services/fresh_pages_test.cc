#include "services/fresh_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace quiv {
namespace {

// Whatever part of a block is prepared (none, a part inside one page, many
// pages from an unaligned start, the whole), every byte keeps its value.
TEST(FreshPagesTest, PreparingChangesNoByte) {
  constexpr std::size_t kSize = 5 * 4096 + 123;
  struct Case {
    std::size_t from;
    std::size_t length;
  };
  const Case cases[] = {{0, 0}, {10, 100}, {1, kSize - 1}, {0, kSize}, {4096, 3 * 4096}};
  for (const Case& c : cases) {
    std::vector<char> block(kSize);
    for (std::size_t i = 0; i < kSize; ++i) block[i] = static_cast<char>(i * 7 + 1);
    const std::vector<char> before = block;
    PrepareToFill(block.data() + c.from, c.length);
    EXPECT_EQ(block, before) << "from " << c.from << ", length " << c.length;
  }
}

}  // namespace
}  // namespace quiv
