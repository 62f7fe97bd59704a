// How a sort puts its two new files in place, seen through a file system
// that records the calls that make a run durable, in their order: the new
// backup and the new catalogue are flushed before either takes a name, the
// backup's name reaches the disk (the directory flushed) before the
// catalogue's is taken, and the directory is flushed after. A flush that
// fails is a failure of the run, and a run that fails leaves an earlier
// volmark.bak as it was; only where none stood may the checked copy take
// the name.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/file_system.h"
#include "tests/in_process_program.h"
#include "tests/quivsort_runner.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/test_files.h"

namespace quiv::testing {
namespace {

// Notes, in order, every flush (by the name its descriptor was opened
// under) and every call that gives a file a name.
class DurabilityLog : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  int Open(const std::string& path, int flags, mode_t mode) override {
    const int fd = ForwardingFileSystem::Open(path, flags, mode);
    if (fd >= 0) opened_[fd] = (flags & O_DIRECTORY) ? "directory" : Kind(path);
    return fd;
  }
  int Fsync(int fd) override {
    const int result = ForwardingFileSystem::Fsync(fd);
    if (result == 0) calls.push_back("flush " + opened_[fd]);
    return result;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Note("rename", from, ForwardingFileSystem::Rename(from, to));
  }
  int Exchange(const std::string& first, const std::string& second) override {
    return Note("swap", first, ForwardingFileSystem::Exchange(first, second));
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return Note("rename", from, ForwardingFileSystem::RenameNoReplace(from, to));
  }

  std::vector<std::string> calls;

 private:
  // Which of the run's files `path` is.
  static std::string Kind(const std::string& path) {
    if (path.find(".volmark.bak.new-") != std::string::npos) return "backup";
    if (path.find(".volmark.dat.new-") != std::string::npos) return "catalogue";
    return path;
  }
  int Note(const char* what, const std::string& from, int result) {
    if (result == 0) calls.push_back(std::string(what) + " " + Kind(from));
    return result;
  }

  std::map<int, std::string> opened_;
};

constexpr const char* kEarlierBackup = "the backup of an earlier run";

std::string Original() { return MixedCatalogue(30, 5, 30, "12"); }

// The directory after a run: the catalogue, and volmark.bak if there.
struct Left {
  std::string catalogue;
  std::optional<std::string> backup;
};

Left LeftIn(const ScratchDir& dir) {
  Left left{ReadFile(dir / "volmark.dat"), std::nullopt};
  if (std::filesystem::exists(dir / "volmark.bak")) left.backup = ReadFile(dir / "volmark.bak");
  return left;
}

TEST(PutInPlaceTest, EveryNameIsTakenOnlyAfterTheFlushesThatMakeItLast) {
  const std::vector<std::string> in_order = {
      "flush backup",    "flush catalogue", "rename backup",  // or a swap
      "flush directory", "swap catalogue",  "flush directory"};
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier volmark.bak" : "no volmark.bak before");
    InProcessProgram program;
    WriteFile(program.dir() / "volmark.dat", Original());
    if (earlier) WriteFile(program.dir() / "volmark.bak", kEarlierBackup);
    PosixFileSystem real;
    DurabilityLog log(real);
    ASSERT_EQ(program.Run({"volmark.dat"}, log), 0);
    std::vector<std::string> expected = in_order;
    if (earlier) expected[2] = "swap backup";
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(ReadFile(program.dir() / "volmark.bak"), Original());
    std::cout << "[ order    ] " << (earlier ? "an earlier volmark.bak" : "no volmark.bak before")
              << ":";
    for (std::size_t i = 0; i < log.calls.size(); ++i) {
      std::cout << (i == 0 ? " " : ", ") << log.calls[i];
    }
    std::cout << "\n";
  }
}

// Each flush made to fail in turn, with and without an earlier backup.
TEST(PutInPlaceTest, AFailedFlushFailsTheRunAndKeepsTheEarlierBackup) {
  const std::string original = Original();
  std::string sorted;
  {
    InProcessProgram clean;
    WriteFile(clean.dir() / "volmark.dat", original);
    ASSERT_EQ(clean.Run({"volmark.dat"}), 0);
    sorted = ReadFile(clean.dir() / "volmark.dat");
  }
  struct Case {
    int flush;  // the n-th flush of the run fails
    const char* what;
    bool sorted;         // the catalogue is sorted all the same
    bool copy_may_stay;  // without an earlier backup, the checked copy may take the name
  };
  const Case cases[] = {
      {1, "the backup's flush", false, false},
      {2, "the new catalogue's flush", false, true},
      {3, "the directory's flush after the backup's rename", false, true},
      {4, "the directory's last flush", true, true},
  };
  for (const Case& c : cases) {
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (earlier ? ", an earlier volmark.bak" : ", none"));
      InProcessProgram program;
      WriteFile(program.dir() / "volmark.dat", original);
      if (earlier) WriteFile(program.dir() / "volmark.bak", kEarlierBackup);
      PosixFileSystem real;
      FaultyFileSystem faulty(real);
      faulty.FailNth(FsCall::kFsync, c.flush, EIO);
      EXPECT_EQ(program.Run({"volmark.dat"}, faulty), 1);
      EXPECT_EQ(program.Row(1), "The QUIVSORT program could not function...");
      const Left left = LeftIn(program.dir());
      EXPECT_EQ(left.catalogue, c.sorted ? sorted : original);
      if (c.sorted) {
        EXPECT_EQ(left.backup, original);
      } else if (earlier) {
        EXPECT_EQ(left.backup, kEarlierBackup);
      } else if (c.copy_may_stay) {
        EXPECT_TRUE(!left.backup || *left.backup == original);
      } else {
        EXPECT_EQ(left.backup, std::nullopt) << "a backup whose flush failed took its name";
      }
    }
  }
}

// Where names cannot be swapped, the files are renamed over instead: the
// run finishes with the same result and leaves nothing else.
TEST(PutInPlaceTest, AFileSystemThatCannotSwapStillGetsTheSortedResult) {
  std::string sorted;
  {
    InProcessProgram clean;
    WriteFile(clean.dir() / "volmark.dat", Original());
    ASSERT_EQ(clean.Run({"volmark.dat"}), 0);
    sorted = ReadFile(clean.dir() / "volmark.dat");
  }
  InProcessProgram program;
  WriteFile(program.dir() / "volmark.dat", Original());
  WriteFile(program.dir() / "volmark.bak", kEarlierBackup);
  PosixFileSystem real;
  FaultyFileSystem no_swap(real);
  no_swap.FailFrom(FsCall::kExchange, 1, EINVAL);
  ASSERT_EQ(program.Run({"volmark.dat"}, no_swap), 0);
  EXPECT_EQ(LeftIn(program.dir()).catalogue, sorted);
  EXPECT_EQ(LeftIn(program.dir()).backup, Original());
  EXPECT_EQ(Names(program.dir().path()), (std::vector<std::string>{"volmark.bak", "volmark.dat"}));
}

// A run that fails after the copy (its amount sum leaves 32 bits while the
// catalogue is rewritten) leaves the catalogue and an earlier volmark.bak
// byte for byte as they were; without one, the checked copy takes the name.
TEST(PutInPlaceTest, ARunThatFailsAfterTheCopyKeepsTheEarlierBackup) {
  std::vector<std::string> records = {MarkedHeader()};
  for (int i = 0; i < 12; ++i) records.push_back(DataRecord("R" + std::to_string(i), "999999999"));
  const std::string catalogue = CatalogueBytes(records);
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier volmark.bak" : "no volmark.bak before");
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", catalogue);
    if (earlier) WriteFile(dir / "volmark.bak", kEarlierBackup);
    const RunResult run = RunQuivsort({"volmark.dat"}, dir.path());
    EXPECT_EQ(run.exit_code, 1);
    const Left left = LeftIn(dir);
    EXPECT_EQ(left.catalogue, catalogue);
    EXPECT_EQ(left.backup, earlier ? std::string(kEarlierBackup) : catalogue);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"volmark.bak", "volmark.dat"}));
  }
}

}  // namespace
}  // namespace quiv::testing
