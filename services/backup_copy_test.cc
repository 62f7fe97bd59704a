#include "services/backup_copy.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "services/run_time_error.h"
#include "tests/support/faulty_file_system.h"

namespace quiv {
namespace {

class CopyToNewFileTest : public ::testing::Test {
 protected:
  CopyToNewFileTest() {
    char pattern[] = "/tmp/quivcopyXXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  ~CopyToNewFileTest() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::ptrdiff_t EntryCount() const {
    return std::distance(std::filesystem::directory_iterator(dir_), {});
  }

  // The copy as the sort makes it: written, flushed, then put in place.
  void CopyAndCommit(FileSystem& file_system, const std::string& bytes, mode_t mode,
                     const std::string& target) {
    std::unique_ptr<ReplacementFile> copy = CopyToNewFile(file_system, bytes, mode, Path(target));
    copy->Sync();
    copy->TakeNameKeepingReplaced(true);
    copy->DropReplaced();
    copy->FlushDirectory();
  }

  // Bytes of every value, over several write blocks.
  static std::string Sample(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
  }

  std::string dir_;
  HostFileSystem posix_;
};

TEST_F(CopyToNewFileTest, TheTargetTakesTheBytesOnlyWhenCommitted) {
  const std::string bytes = Sample(200000);
  WriteFile("volmark.bak", Sample(300000) + "tail");
  std::unique_ptr<ReplacementFile> copy = CopyToNewFile(posix_, bytes, 0644, Path("volmark.bak"));
  EXPECT_EQ(copy->target(), Path("volmark.bak"));
  EXPECT_EQ(ReadFile("volmark.bak"), Sample(300000) + "tail");
  EXPECT_EQ(EntryCount(), 2);
  copy->Sync();
  copy->TakeNameKeepingReplaced(true);
  EXPECT_EQ(ReadFile("volmark.bak"), bytes);
  copy->DropReplaced();
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(CopyToNewFileTest, AMissingTargetIsCreatedAndAnUncommittedCopyLeavesNothing) {
  CopyAndCommit(posix_, "", 0644, "volmark.bak");
  EXPECT_TRUE(std::filesystem::exists(Path("volmark.bak")));
  EXPECT_EQ(ReadFile("volmark.bak"), "");

  CopyToNewFile(posix_, "never committed", 0644, Path("other.bak")).reset();
  EXPECT_EQ(ReadFile("volmark.bak"), "");
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(CopyToNewFileTest, AFailedCopyLeavesTheEarlierTargetAndNoNewFile) {
  WriteFile("volmark.bak", "the earlier backup");
  struct Case {
    FsCall call;
    int nth;
  };
  for (const Case& c :
       {Case{FsCall::kWriteAt, 1}, Case{FsCall::kFlush, 1}, Case{FsCall::kOpen, 1},
        Case{FsCall::kSetPermissions, 1}, Case{FsCall::kExchange, 1}, Case{FsCall::kClose, 1}}) {
    FaultyFileSystem faulty(posix_);
    faulty.FailNth(c.call, c.nth, EIO);
    EXPECT_THROW(CopyAndCommit(faulty, Sample(100000), 0644, "volmark.bak"), RunTimeError)
        << static_cast<int>(c.call) << " " << c.nth;
    EXPECT_EQ(ReadFile("volmark.bak"), "the earlier backup");
    EXPECT_EQ(EntryCount(), 1) << "no new file left";
    const int opened = faulty.Count(FsCall::kOpen) - (c.call == FsCall::kOpen ? 1 : 0);
    EXPECT_EQ(opened, faulty.Count(FsCall::kClose)) << "every descriptor closed";
  }
  // A write that takes only part of a block is carried on, not lost.
  FaultyFileSystem faulty(posix_);
  faulty.ShortWriteNth(FsCall::kWriteAt, 1, 10);
  CopyAndCommit(faulty, Sample(100000), 0644, "volmark.bak");
  EXPECT_EQ(ReadFile("volmark.bak"), Sample(100000));
}

TEST_F(CopyToNewFileTest, ALinkOrFifoAtTheTargetIsReplacedNotWrittenThrough) {
  WriteFile("elsewhere", "not to be touched");
  ASSERT_EQ(::symlink(Path("elsewhere").c_str(), Path("link.bak").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("fifo.bak").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("dangling.bak").c_str()), 0);
  // The source's permission bits, without set-user-ID, set-group-ID and sticky.
  struct Case {
    const char* target;
    mode_t mode;
    mode_t expected;
  };
  for (const Case& c : {Case{"link.bak", 0640, 0640}, Case{"fifo.bak", 04750, 0750},
                        Case{"dangling.bak", 03604, 0604}}) {
    CopyAndCommit(posix_, "catalogue bytes", S_IFREG | c.mode, c.target);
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
        CopyToNewFile(posix_, "catalogue bytes", 0644, Path("dir.bak"));
    EXPECT_THROW(copy->CheckReplaceable(), RunTimeError);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Path("dir.bak")));
  EXPECT_EQ(EntryCount(), 5);
}

// A copy replaces a link at the target, so its new file lies beside the
// link: that is where a killed copy's leftover is found and removed, not
// beside the file the link leads to.
TEST_F(CopyToNewFileTest, LeftoversAreLookedForBesideALinkAtTheTarget) {
  std::filesystem::create_directory(Path("elsewhere"));
  WriteFile("elsewhere/real.bak", "the file the link leads to");
  ASSERT_EQ(::symlink(Path("elsewhere/real.bak").c_str(), Path("volmark.bak").c_str()), 0);
  WriteFile(".volmark.bak.new-5-0", "left by a killed copy");
  WriteFile("elsewhere/.real.bak.new-5-0", "not this copy's");

  DirectoryListings listings(posix_);
  RemoveLeftoverReplacements(posix_, {Path("volmark.bak")}, listings);
  EXPECT_FALSE(std::filesystem::exists(Path(".volmark.bak.new-5-0")));
  EXPECT_EQ(ReadFile("elsewhere/.real.bak.new-5-0"), "not this copy's");
  EXPECT_EQ(ReadFile("elsewhere/real.bak"), "the file the link leads to");
}

}  // namespace
}  // namespace quiv
