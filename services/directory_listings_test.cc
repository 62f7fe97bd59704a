#include "services/directory_listings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

// One directory under its spellings is listed once, and later changes to it
// are not seen; a listing that failed keeps failing with its errno.
TEST(DirectoryListingsTest, EachDirectoryIsListedOnceUnderAnyOfItsSpellings) {
  testing::ScratchDir dir;
  testing::WriteFile(dir / "a", "");
  HostFileSystem real;
  FaultyFileSystem faulty(real);
  DirectoryListings listings(faulty);
  ASSERT_TRUE(listings.Of(dir.path()));
  testing::WriteFile(dir / "b", "");
  for (const std::string& spelling : {dir.path(), dir.path() + "/", dir.path() + "//"}) {
    const auto& names = listings.Of(spelling);
    ASSERT_TRUE(names) << spelling;
    EXPECT_EQ(*names, std::vector<std::string>{"a"}) << spelling;
  }
  EXPECT_EQ(faulty.Count(FsCall::kListDirectory), 1);

  faulty.FailNth(FsCall::kListDirectory, 1, EACCES);
  for (int call = 0; call < 2; ++call) {
    errno = 0;
    EXPECT_FALSE(listings.Of(dir / "missing"));
    EXPECT_EQ(errno, EACCES);
  }
  EXPECT_EQ(faulty.Count(FsCall::kListDirectory), 2);
}

}  // namespace
}  // namespace quiv
