// The replacement file's cases that need what only a POSIX host has: a
// symbolic link followed to the file it leads to, and the swap of two names
// (a replaced file kept, given back, or missing where it must be).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "services/host_path.h"
#include "services/replacement_file.h"
#include "services/run_time_error.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

// The plain replacement: the new file takes the name, and what stood there
// goes.
void TakeNameDroppingReplaced(ReplacementFile& file) {
  file.TakeNameKeepingReplaced(true);
  ASSERT_TRUE(file.DropReplaced());
}

// A target reached through a symbolic link, whether the link's target is
// relative or absolute, is replaced where the link leads once the links are
// followed: the new file is made beside that file and the link stays.
TEST(ReplacementFileTest, FollowedLinksAreReplacedWhereTheyLead) {
  testing::ScratchDir dir;
  std::filesystem::create_directory(dir / "store");
  for (const std::string& link_target : {std::string("store/real"), dir / "store/real"}) {
    testing::WriteFile(dir / "store/real", "old");
    std::filesystem::remove(dir / "link");
    std::filesystem::create_symlink(link_target, dir / "link");
    HostFileSystem posix;
    {
      ReplacementFile file(posix, FollowLinks(posix, dir / "link"), ReplacementOptions{});
      EXPECT_EQ(file.target(), dir / "store/real") << link_target;
      ASSERT_EQ(posix.WriteAt(file.fd(), "new", 3, 0), 3);
      TakeNameDroppingReplaced(file);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link")) << link_target;
    EXPECT_EQ(testing::ReadFile(dir / "store/real"), "new") << link_target;
    EXPECT_EQ(testing::Names(dir / "store"), std::vector<std::string>{"real"}) << link_target;
  }
}

// Taking a name keeping what stood there, then giving it back or dropping
// it: given back, the target holds its old bytes again and the new file
// goes; dropped, the target holds the new bytes and nothing else is left.
// Where nothing stood, the new file takes the name and stays there.
TEST(ReplacementFileTest, ANameTakenKeepingTheReplacedFileCanBeGivenBack) {
  struct Case {
    bool earlier;   // a file stands at the target
    bool put_back;  // given back rather than dropped
    const char* target_holds;
  };
  const Case cases[] = {
      {true, true, "earlier"}, {true, false, "new"}, {false, true, "new"}, {false, false, "new"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.earlier ? "earlier file" : "none") +
                 (c.put_back ? ", given back" : ", dropped"));
    testing::ScratchDir dir;
    if (c.earlier) testing::WriteFile(dir / "target", "earlier");
    HostFileSystem posix;
    {
      ReplacementFile file(posix, dir / "target", ReplacementOptions{});
      ASSERT_EQ(posix.WriteAt(file.fd(), "new", 3, 0), 3);
      file.TakeNameKeepingReplaced(true);
      EXPECT_EQ(file.KeepsReplaced(), c.earlier);
      EXPECT_EQ(testing::ReadFile(dir / "target"), "new");
      if (c.earlier) {
        EXPECT_EQ(testing::ReadFile(file.path()), "earlier");
      }
      if (c.put_back) {
        EXPECT_TRUE(file.PutBack());
      } else {
        file.DropReplaced();
      }
    }
    EXPECT_EQ(testing::ReadFile(dir / "target"), c.target_holds);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"target"});
  }
}

// A target that must be there but is not is left alone: nothing takes the
// name.
TEST(ReplacementFileTest, AMissingTargetThatMustBeThereRaises) {
  testing::ScratchDir dir;
  HostFileSystem posix;
  {
    ReplacementFile file(posix, dir / "target", ReplacementOptions{});
    EXPECT_THROW(file.TakeNameKeepingReplaced(false), RunTimeError);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace quiv
