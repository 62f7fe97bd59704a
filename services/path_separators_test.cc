#include "services/path_separators.h"

#include <gtest/gtest.h>

#include <string>

#include "services/host_path.h"

namespace quiv {
namespace {

// On POSIX only "/" separates and only a leading "/" is a root: a backslash
// and a drive letter are ordinary bytes of a name.
TEST(PathSeparatorsTest, OnlySlashSeparatesAndRoots) {
  EXPECT_STREQ(PathSeparators(), "/");
  EXPECT_TRUE(IsPathSeparator('/'));
  EXPECT_FALSE(IsPathSeparator('\\'));
  EXPECT_FALSE(IsPathSeparator(':'));
  struct Case {
    const char* path;
    std::size_t root;
    const char* base;
    const char* directory;
  };
  for (const Case& c :
       {Case{"/data/cat.dat", 1, "cat.dat", "/data"}, Case{"/cat.dat", 1, "cat.dat", "/"},
        Case{"data\\cat.dat", 0, "data\\cat.dat", "."},
        Case{"C:\\data\\cat.dat", 0, "C:\\data\\cat.dat", "."},
        Case{"C:cat.dat", 0, "C:cat.dat", "."}, Case{"C:/data/cat.dat", 0, "cat.dat", "C:/data"},
        Case{"\\cat.dat", 0, "\\cat.dat", "."}}) {
    EXPECT_EQ(PathRootLength(c.path), c.root) << c.path;
    EXPECT_EQ(BaseNameOf(c.path), c.base) << c.path;
    EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
  }
}

}  // namespace
}  // namespace quiv
