// The backup copy's cases that need what only a POSIX host has: a symbolic
// link or a FIFO at the target, and the permission bits of the copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "services/backup_copy.h"
#include "services/run_time_error.h"
#include "tests/support/copy_fixture.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

using CopyToNewFilePosixTest = testing::CopyFixture;

TEST_F(CopyToNewFilePosixTest, ALinkOrFifoAtTheTargetIsReplacedNotWrittenThrough) {
  WriteFile("elsewhere", "not to be touched");
  ASSERT_EQ(::symlink(Path("elsewhere").c_str(), Path("link.bak").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("fifo.bak").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("dangling.bak").c_str()), 0);
  // The source's permission bits, without set-user-ID, set-group-ID and sticky.
  struct Case {
    const char* target;
    Permissions mode;
    mode_t expected;
  };
  for (const Case& c : {Case{"link.bak", 0640, 0640}, Case{"fifo.bak", 04750, 0750},
                        Case{"dangling.bak", 03604, 0604}}) {
    CopyAndCommit(host_, "catalogue bytes", c.mode, c.target);
    struct stat info;
    ASSERT_EQ(::lstat(Path(c.target).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << c.target;
    EXPECT_EQ(info.st_mode & 07777, c.expected) << c.target;
    EXPECT_EQ(ReadFile(c.target), "catalogue bytes") << c.target;
  }
  EXPECT_EQ(ReadFile("elsewhere"), "not to be touched");
  EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));
  // A directory cannot be replaced: an error, and nothing is left behind.
  std::filesystem::create_directory(Path("dir.bak"));
  {
    std::unique_ptr<ReplacementFile> copy =
        CopyToNewFile(host_, "catalogue bytes", 0644, Path("dir.bak"));
    EXPECT_THROW(copy->CheckReplaceable(), RunTimeError);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Path("dir.bak")));
  EXPECT_EQ(EntryCount(), 5);
}

// A copy replaces a link at the target, so its new file lies beside the
// link: that is where a killed copy's leftover is found and removed, not
// beside the file the link leads to.
TEST_F(CopyToNewFilePosixTest, LeftoversAreLookedForBesideALinkAtTheTarget) {
  std::filesystem::create_directory(Path("elsewhere"));
  WriteFile("elsewhere/real.bak", "the file the link leads to");
  ASSERT_EQ(::symlink(Path("elsewhere/real.bak").c_str(), Path("volmark.bak").c_str()), 0);
  WriteFile(".volmark.bak.new-5-0", "left by a killed copy");
  WriteFile("elsewhere/.real.bak.new-5-0", "not this copy's");

  DirectoryListings listings(host_);
  RemoveLeftoverReplacements(host_, {Path("volmark.bak")}, listings);
  EXPECT_FALSE(std::filesystem::exists(Path(".volmark.bak.new-5-0")));
  EXPECT_EQ(ReadFile("elsewhere/.real.bak.new-5-0"), "not this copy's");
  EXPECT_EQ(ReadFile("elsewhere/real.bak"), "the file the link leads to");
}

}  // namespace
}  // namespace quiv
