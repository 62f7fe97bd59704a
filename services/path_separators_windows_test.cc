#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "services/host_path.h"
#include "services/path_separators.h"
#include "tests/support/forwarding_file_system.h"

namespace quiv {
namespace {

// On Windows "/" and "\" both separate, and a root is a leading separator or
// a drive letter with its colon, with or without a separator after it.
TEST(PathSeparatorsWindowsTest, BothSlashesSeparateAndDrivesRoot) {
  EXPECT_STREQ(PathSeparators(), "/\\");
  EXPECT_TRUE(IsPathSeparator('/'));
  EXPECT_TRUE(IsPathSeparator('\\'));
  EXPECT_FALSE(IsPathSeparator(':'));
  struct Case {
    const char* path;
    std::size_t root;
    const char* base;
    const char* directory;
  };
  for (const Case& c :
       {Case{"C:\\data\\cat.dat", 3, "cat.dat", "C:\\data"},
        Case{"c:/data/cat.dat", 3, "cat.dat", "c:/data"}, Case{"C:\\cat.dat", 3, "cat.dat", "C:\\"},
        Case{"C:cat.dat", 2, "cat.dat", "C:."}, Case{"C:", 2, "", "C:."},
        Case{"data\\sub/cat.dat", 0, "cat.dat", "data\\sub"}, Case{"\\cat.dat", 1, "cat.dat", "\\"},
        Case{"/cat.dat", 1, "cat.dat", "/"}, Case{"cat.dat", 0, "cat.dat", "."},
        Case{"1:cat.dat", 0, "1:cat.dat", "."}, Case{"data\\", 0, "", "data"}}) {
    EXPECT_EQ(PathRootLength(c.path), c.root) << c.path;
    EXPECT_EQ(BaseNameOf(c.path), c.base) << c.path;
    EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
  }
}

// A tree of names that only a look-up ignoring case finds: every exact
// look-up misses, and each directory lists its entries.
class CaseBlindTree : public ForwardingFileSystem {
 public:
  CaseBlindTree(FileSystem& inner, std::map<std::string, std::vector<std::string>> listings)
      : ForwardingFileSystem(inner), listings_(std::move(listings)) {}

  int ExamineEntry(const std::string& path, FileInfo* info) override {
    if (spelled_.count(path) != 0) {
      *info = {};
      return 0;
    }
    errno = ENOENT;
    return -1;
  }
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
    const auto listing = listings_.find(path);
    if (listing == listings_.end()) {
      errno = ENOENT;
      return std::nullopt;
    }
    for (const std::string& entry : listing->second) spelled_.insert(path + entry);
    return listing->second;
  }

 private:
  std::map<std::string, std::vector<std::string>> listings_;
  std::set<std::string> spelled_;  // the names as the listings spell them
};

// Each part between separators of either kind is looked up on its own and
// found ignoring case; the separators stay as typed, and a root (a drive,
// a leading separator) is no part.
TEST(PathSeparatorsWindowsTest, TheCaseBlindLookUpTakesEachPartBetweenSeparators) {
  struct Case {
    std::string typed;
    std::string resolved;
  };
  const Case cases[] = {
      {"C:\\DATA\\SUB/CAT.DAT", "C:\\Data\\Sub/Cat.dat"},
      {"C:DATA\\NEW.DAT", "C:Data\\NEW.DAT"},
      {"\\DATA\\SUB\\CAT.DAT", "\\Data\\Sub\\Cat.dat"},
      {"DATA\\SUB\\cat.dat", "Data\\Sub\\Cat.dat"},
  };
  for (const Case& c : cases) {
    HostFileSystem host;
    CaseBlindTree tree(host, {{"C:\\", {"Data"}},
                              {"C:\\Data\\", {"Sub"}},
                              {"C:\\Data\\Sub/", {"Cat.dat"}},
                              {"C:", {"Data"}},
                              {"C:Data\\", {"Cat.dat"}},
                              {"\\", {"Data"}},
                              {"\\Data\\", {"Sub"}},
                              {"\\Data\\Sub\\", {"Cat.dat"}},
                              {"", {"Data"}},
                              {"Data\\", {"Sub"}},
                              {"Data\\Sub\\", {"Cat.dat"}}});
    EXPECT_EQ(ResolveTypedPath(tree, c.typed), c.resolved) << c.typed;
  }
}

}  // namespace
}  // namespace quiv
