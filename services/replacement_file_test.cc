#include "services/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace quiv {
namespace {

// The program reads back what it wrote to its own new files (the backup's
// checks, the rewrite's records); those reads leave the access time alone.
TEST(ReplacementFileTest, ReadsThroughTheNewFileKeepItsAccessTime) {
  char pattern[] = "/tmp/quiv-replacement-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  PosixFileSystem posix;
  {
    ReplacementFile file(posix, dir + "/target", ReplacementOptions{});
    ASSERT_EQ(::pwrite(file.fd(), "bytes", 5, 0), 5);
    // An access time well before the change, which a read would otherwise
    // bring up to date.
    const struct timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::futimens(file.fd(), times), 0);
    const int copy = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
    char bytes[5];
    EXPECT_EQ(::pread(file.fd(), bytes, 5, 0), 5);
    EXPECT_EQ(::pread(copy, bytes, 5, 0), 5);
    ::close(copy);
    struct stat info;
    ASSERT_EQ(::fstat(file.fd(), &info), 0);
    EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
  }
  std::filesystem::remove_all(dir);
}

// A file already at the first new name (here a hard link that someone put
// there to have another file written through) is never opened: the next name is
// taken, and the file behind the link keeps its bytes.
TEST(ReplacementFileTest, ANameAlreadyTakenIsNeverWrittenButPassedOver) {
  testing::ScratchDir dir;
  testing::WriteFile(dir / "victim", "precious");
  const std::string first = dir / (".target.new-" + std::to_string(::getpid()) + "-0");
  ASSERT_EQ(::link((dir / "victim").c_str(), first.c_str()), 0);
  PosixFileSystem posix;
  {
    ReplacementFile file(posix, dir / "target", ReplacementOptions{});
    EXPECT_EQ(file.path(), dir / (".target.new-" + std::to_string(::getpid()) + "-1"));
    ASSERT_EQ(::pwrite(file.fd(), "new", 3, 0), 3);
    file.Commit(true);
  }
  EXPECT_EQ(testing::ReadFile(dir / "target"), "new");
  EXPECT_EQ(testing::ReadFile(dir / "victim"), "precious");
  EXPECT_EQ(testing::ReadFile(first), "precious");
}

// A target reached through a symbolic link, whether the link's target is
// relative or absolute, is replaced where the link leads: the new file is
// made beside that file and the link stays.
TEST(ReplacementFileTest, FollowedLinksAreReplacedWhereTheyLead) {
  testing::ScratchDir dir;
  std::filesystem::create_directory(dir / "store");
  for (const std::string& link_target : {std::string("store/real"), dir / "store/real"}) {
    testing::WriteFile(dir / "store/real", "old");
    std::filesystem::remove(dir / "link");
    std::filesystem::create_symlink(link_target, dir / "link");
    PosixFileSystem posix;
    ReplacementOptions follow;
    follow.follow_links = true;
    {
      ReplacementFile file(posix, dir / "link", follow);
      EXPECT_EQ(file.target(), dir / "store/real") << link_target;
      ASSERT_EQ(::pwrite(file.fd(), "new", 3, 0), 3);
      file.Commit(true);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link")) << link_target;
    EXPECT_EQ(testing::ReadFile(dir / "store/real"), "new") << link_target;
    EXPECT_EQ(testing::Names(dir / "store"), std::vector<std::string>{"real"}) << link_target;
  }
}

}  // namespace
}  // namespace quiv
