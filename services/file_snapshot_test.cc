#include "services/file_snapshot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "services/run_time_error.h"
#include "tests/support/faulty_file_system.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

class FileSnapshotTest : public ::testing::Test {
 protected:
  // The file holding `bytes`, opened for reading; the descriptor is closed
  // at the end of the test.
  int OpenFileOf(const std::string& bytes) {
    const std::string path = dir_ / "file";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const int fd = host_.Open(path, {});
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }
  ~FileSnapshotTest() override {
    for (int fd : fds_) host_.Close(fd);
  }

  // `size` bytes that differ from one place to the next.
  static std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
  }

  HostFileSystem host_;
  testing::ScratchDir dir_;
  std::vector<int> fds_;
};

// Empty, small, a catalogue's size, and many times the first read's room.
TEST_F(FileSnapshotTest, HoldsEveryByteOfTheFile) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096},
                                 std::size_t{360080}, std::size_t{3} << 20}) {
    const std::string bytes = Pattern(size);
    const FileSnapshot snapshot(host_, OpenFileOf(bytes), "file");
    EXPECT_EQ(snapshot.bytes().size(), size);
    EXPECT_TRUE(snapshot.bytes() == bytes) << "size " << size;
  }
}

// A limit keeps the first bytes of a longer file, and all of a shorter one.
TEST_F(FileSnapshotTest, ALimitKeepsTheFirstBytes) {
  const std::string bytes = Pattern(std::size_t{1} << 20);
  for (const std::size_t limit :
       {std::size_t{0}, std::size_t{80}, std::size_t{360160}, bytes.size(), bytes.size() + 1}) {
    const FileSnapshot snapshot(host_, OpenFileOf(bytes), "file", limit);
    EXPECT_TRUE(snapshot.bytes() == std::string_view(bytes).substr(0, limit)) << "limit " << limit;
  }
}

// A file that grows between its examination and its reading fills the room
// its size asked for; the snapshot grows and still holds all of it.
TEST_F(FileSnapshotTest, AFileThatGrowsMeanwhileIsReadToItsNewEnd) {
  const std::string start = Pattern(1000);
  const std::string grown = start + Pattern(std::size_t{3} << 20);
  FaultyFileSystem faulty(host_);
  const int fd = OpenFileOf(start);
  faulty.BeforeNth(FsCall::kReadAt, 1, [&] {
    std::ofstream(dir_ / "file", std::ios::binary | std::ios::trunc) << grown;
  });
  const FileSnapshot snapshot(faulty, fd, "file");
  EXPECT_TRUE(snapshot.bytes() == grown);
  EXPECT_GT(faulty.Count(FsCall::kReadAt), 1);
}

TEST_F(FileSnapshotTest, AFailedReadOrExaminationRaises) {
  for (const FsCall call : {FsCall::kExamine, FsCall::kReadAt}) {
    FaultyFileSystem faulty(host_);
    faulty.FailNth(call, 1, EIO);
    EXPECT_THROW(FileSnapshot(faulty, OpenFileOf(Pattern(1000)), "file"), RunTimeError);
  }
}

}  // namespace
}  // namespace quiv
