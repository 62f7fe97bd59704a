/*
 * Follows a copy from its new file beside the target to the point where it takes the name, is
 * dropped, or fails on the way. The tests judge by the target's bytes and by the number of
 * directory entries, which shows whether a new or replaced file was left behind. Failures come
 * from a wrapper around the host file system that makes one chosen call fail.
 */
#include "services/backup_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "services/run_time_error.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

class CopyToNewFileTest : public testing::CopyFixture {
 protected:
  // Bytes of every value, over several write blocks.
  static std::string Sample(std::size_t size) {
    std::string bytes(size, '\0');
    // Without i / 256 the bytes would repeat every 256; with it byte 0 is 0 and byte 256 is 1, and
    // the pattern repeats only after 65536.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
  }
};

TEST_F(CopyToNewFileTest, TheTargetTakesTheBytesOnlyWhenCommitted) {
  const std::string bytes = Sample(200000);
  // The earlier target is longer than the copy, so writing over it in place would leave its tail
  // showing.
  WriteFile("volmark.bak", Sample(300000) + "tail");
  std::unique_ptr<ReplacementFile> copy = CopyToNewFile(host_, bytes, 0644, Path("volmark.bak"));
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
  CopyAndCommit(host_, "", 0644, "volmark.bak");
  EXPECT_TRUE(std::filesystem::exists(Path("volmark.bak")));
  EXPECT_EQ(ReadFile("volmark.bak"), "");

  CopyToNewFile(host_, "never committed", 0644, Path("other.bak")).reset();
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
    FaultyFileSystem faulty(host_);
    faulty.FailNth(c.call, c.nth, EIO);
    EXPECT_THROW(CopyAndCommit(faulty, Sample(100000), 0644, "volmark.bak"), RunTimeError)
        << static_cast<int>(c.call) << " " << c.nth;
    EXPECT_EQ(ReadFile("volmark.bak"), "the earlier backup");
    EXPECT_EQ(EntryCount(), 1) << "no new file left";
    // An open that was made to fail gives no descriptor to close, so it is taken off the count.
    const int opened = faulty.Count(FsCall::kOpen) - (c.call == FsCall::kOpen ? 1 : 0);
    EXPECT_EQ(opened, faulty.Count(FsCall::kClose)) << "every descriptor closed";
  }
  // A write that takes only part of a block is carried on, not lost.
  FaultyFileSystem faulty(host_);
  faulty.ShortWriteNth(FsCall::kWriteAt, 1, 10);
  CopyAndCommit(faulty, Sample(100000), 0644, "volmark.bak");
  EXPECT_EQ(ReadFile("volmark.bak"), Sample(100000));
}

}  // namespace
}  // namespace quiv
