// How a sort puts its two new files in place. The put-in-place unit on its
// own, with every call it makes failing in turn: the catalogue and
// volmark.bak are the old files or the complete new ones, an earlier
// volmark.bak survives every failure, and a file set aside that cannot be
// removed is told, not left without a word. Then whole runs, seen through a
// file system that records the calls that make a run durable, in their
// order: the new backup and the new catalogue are flushed before either
// takes a name, the backup's name reaches the disk (the directory flushed)
// before the catalogue's is taken, and the directory is flushed after. A
// flush that fails is a failure of the run, and a run that fails leaves an
// earlier volmark.bak as it was; only where none stood may the checked copy
// take the name.
#include "services/put_in_place.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/backup_copy.h"
#include "services/file_system.h"
#include "services/host_path.h"
#include "services/replacement_file.h"
#include "services/run_time_error.h"
#include "services/whole_file.h"
#include "services/write_lease.h"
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

  int Open(const std::string& path, const OpenOptions& options) override {
    const int fd = ForwardingFileSystem::Open(path, options);
    if (fd >= 0) opened_[fd] = options.must_be_directory ? "directory" : Kind(path);
    return fd;
  }
  int Flush(int fd) override {
    const int result = ForwardingFileSystem::Flush(fd);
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

// What one put in place of the unit left: whether it raised and why, the
// files it told of, and the directory.
struct Placed {
  bool raised = false;
  std::string cause;
  std::vector<Leftover> leftovers;
  std::vector<std::string> leftover_bytes;  // what each file told of holds
  std::string catalogue;
  std::optional<std::string> backup;
  std::vector<std::string> names;
  std::array<int, kFsCallKinds> counts{};  // the calls of Put
};

constexpr const char* kLoaded = "the catalogue as the run loaded it";
constexpr const char* kSorted = "the sorted catalogue";

// The unit's work in a scratch directory, as the sort does it: the
// catalogue open and loaded, the backup copied, the unit in charge of it,
// the new catalogue written; then `before` acts (arming faults, or as
// another program), and Put. With `leased`, the catalogue is leased as a
// run leases it (and the lease's questions are calls of Put); an act of
// this process that opens it would then wait on the lease for good. Every
// file of the run goes out of scope before the directory is looked at, as
// when a run ends.
Placed PutOnce(bool earlier,
               const std::function<void(FaultyFileSystem&, const ScratchDir&)>& before,
               bool leased = false) {
  ScratchDir dir;
  WriteFile(dir / "volmark.dat", kLoaded);
  if (earlier) WriteFile(dir / "volmark.bak", kEarlierBackup);
  HostFileSystem real;
  FaultyFileSystem faulty(real);
  const int fd = real.Open(dir / "volmark.dat", {});
  LoadedFile loaded;
  loaded.fd = fd;
  loaded.bytes = kLoaded;
  EXPECT_EQ(real.Examine(fd, &loaded.info), 0);
  if (!leased) faulty.FailNth(FsCall::kSetLease, 1, EINVAL);
  const WriteLease lease(faulty, fd);
  EXPECT_EQ(lease.held(), leased);
  Placed placed;
  try {
    std::unique_ptr<ReplacementFile> backup =
        CopyToNewFile(faulty, kLoaded, 0644, dir / "volmark.bak");
    PutInPlace put_in_place(faulty, loaded, lease, *backup);
    ReplacementFile new_catalogue(faulty, dir / "volmark.dat", ReplacementOptions{});
    WriteWholeAt(faulty, new_catalogue.fd(), kSorted, 0, new_catalogue.path());
    faulty.ResetCounts();
    before(faulty, dir);
    put_in_place.Put(new_catalogue, placed.leftovers);
    for (int kind = 0; kind < kFsCallKinds; ++kind)
      placed.counts[kind] = faulty.Count(static_cast<FsCall>(kind));
  } catch (const RunTimeError& error) {
    placed.raised = true;
    placed.cause = error.what();
  }
  ::close(fd);
  for (const Leftover& leftover : placed.leftovers)
    placed.leftover_bytes.push_back(ReadFile(leftover.path));
  placed.catalogue = ReadFile(dir / "volmark.dat");
  if (std::filesystem::exists(dir / "volmark.bak")) placed.backup = ReadFile(dir / "volmark.bak");
  placed.names = Names(dir.path());
  return placed;
}

bool IsSetAsideName(const std::string& name) {
  return name.rfind(".volmark.bak.new-", 0) == 0 || name.rfind(".volmark.dat.new-", 0) == 0;
}

// Every call of Put fails in turn, once or from then on, with and without an
// earlier volmark.bak.
TEST(PutInPlaceUnitTest, EachFailingCallLeavesTheOldFilesOrTheNewOnesAndTellsWhatStays) {
  for (const bool earlier : {true, false}) {
    const Placed clean = PutOnce(
        earlier, [](FaultyFileSystem&, const ScratchDir&) {}, true);
    ASSERT_FALSE(clean.raised) << clean.cause;
    ASSERT_EQ(clean.catalogue, kSorted);
    ASSERT_EQ(clean.backup, std::string(kLoaded));
    ASSERT_EQ(clean.names, (std::vector<std::string>{"volmark.bak", "volmark.dat"}));
    int runs = 0, in_place = 0, told = 0;
    for (int kind = 0; kind < kFsCallKinds; ++kind) {
      const FsCall call = static_cast<FsCall>(kind);
      for (int nth = 1; nth <= clean.counts[kind]; ++nth) {
        for (const bool onward : {false, true}) {
          SCOPED_TRACE(std::string(kFsCallNames[kind]) + " #" + std::to_string(nth) +
                       (onward ? " and every later one" : "") + " fails, " +
                       (earlier ? "an earlier volmark.bak" : "none before"));
          const Placed placed = PutOnce(
              earlier,
              [&](FaultyFileSystem& faulty, const ScratchDir&) {
                onward ? faulty.FailFrom(call, nth, EIO) : faulty.FailNth(call, nth, EIO);
              },
              true);
          ++runs;
          const bool sorted = placed.catalogue == kSorted;
          EXPECT_TRUE(sorted || placed.catalogue == kLoaded) << "the catalogue is damaged";
          if (sorted) {
            ++in_place;
            EXPECT_EQ(placed.backup, std::string(kLoaded)) << "sorted without its backup";
            if (placed.raised) {
              EXPECT_NE(placed.cause.find(kSortedInPlace), std::string::npos) << placed.cause;
            }
          } else {
            EXPECT_TRUE(placed.raised) << "a failure that raised nothing";
            const bool no_swap_back = onward && call == FsCall::kExchange;
            if (earlier && !no_swap_back) {
              EXPECT_EQ(placed.backup, std::string(kEarlierBackup)) << "the earlier backup lost";
            } else if (!earlier) {
              EXPECT_TRUE(!placed.backup || *placed.backup == kLoaded) << "volmark.bak damaged";
            }
          }
          // What is left beside the two is the program's own and, once the
          // result is in place, each such file was told.
          std::vector<std::string> told_names;
          for (std::size_t i = 0; i < placed.leftovers.size(); ++i) {
            const Leftover& leftover = placed.leftovers[i];
            told_names.push_back(BaseNameOf(leftover.path));
            EXPECT_EQ(leftover.error, EIO);
            EXPECT_TRUE(leftover.next_run_removes);
            EXPECT_EQ(placed.leftover_bytes[i], leftover.holds == Leftover::Holds::kEarlierBackup
                                                    ? std::string(kEarlierBackup)
                                                    : std::string(kLoaded));
          }
          for (const std::string& name : placed.names) {
            if (name == "volmark.dat" || name == "volmark.bak") continue;
            EXPECT_TRUE(IsSetAsideName(name)) << "left behind: " << name;
            if (sorted) {
              EXPECT_NE(std::find(told_names.begin(), told_names.end(), name), told_names.end())
                  << name << " was left without a word";
            }
          }
          told += static_cast<int>(placed.leftovers.size());
        }
      }
    }
    std::cout << "[ unit     ] " << (earlier ? "an earlier volmark.bak" : "no volmark.bak before")
              << ": " << runs << " faults, " << in_place << " with the result in place, " << told
              << " leftovers told\n";
  }
}

// What each set-aside file holds is told as the unit found it.
TEST(PutInPlaceUnitTest, AFileSetAsideThatCannotBeRemovedIsToldWithWhatItHolds) {
  struct Case {
    int unlink;  // the n-th removal of Put fails
    Leftover::Holds holds;
    const char* content;
  };
  for (const Case& c : {Case{1, Leftover::Holds::kEarlierBackup, kEarlierBackup},
                        Case{2, Leftover::Holds::kCatalogue, kLoaded}}) {
    SCOPED_TRACE(c.unlink);
    const Placed placed = PutOnce(true, [&](FaultyFileSystem& faulty, const ScratchDir&) {
      faulty.FailNth(FsCall::kRemove, c.unlink, EIO);
    });
    EXPECT_FALSE(placed.raised) << placed.cause;
    EXPECT_EQ(placed.catalogue, kSorted);
    ASSERT_EQ(placed.leftovers.size(), 1u);
    EXPECT_EQ(placed.leftovers[0].holds, c.holds);
    EXPECT_EQ(placed.leftover_bytes[0], c.content);
    EXPECT_EQ(placed.names.size(), 3u);
  }
}

// Another program acts just before a step of Put: it edits the catalogue in
// place or puts another file at its name, before the last check or between
// that check and the swap. The catalogue stays as that program left it, the
// earlier volmark.bak stays, and the new files go.
TEST(PutInPlaceUnitTest, ACatalogueChangedBeforeOrAsItIsSwappedStaysAsChanged) {
  const auto edit = [](const ScratchDir& dir) {
    const int fd = ::open((dir / "volmark.dat").c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, "E", 1, 0), 1);
    ::close(fd);
  };
  const auto replace = [](const ScratchDir& dir) {
    WriteFile(dir / "other", "another program's catalogue");
    ::rename((dir / "other").c_str(), (dir / "volmark.dat").c_str());
  };
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> act;
    FsCall call;  // the act comes just before the first or second call of this kind
    int nth;
  };
  const Case cases[] = {
      {"edited before the last check", edit, FsCall::kExchange, 1},
      {"replaced before the last check", replace, FsCall::kExchange, 1},
      {"edited between the last check and the swap", edit, FsCall::kExchange, 2},
      {"replaced between the last check and the swap", replace, FsCall::kExchange, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string changed;
    const Placed placed = PutOnce(true, [&](FaultyFileSystem& faulty, const ScratchDir& dir) {
      faulty.BeforeNth(c.call, c.nth, [&] {
        c.act(dir);
        changed = ReadFile(dir / "volmark.dat");
      });
    });
    EXPECT_TRUE(placed.raised);
    EXPECT_NE(placed.cause.find("another program changed"), std::string::npos) << placed.cause;
    EXPECT_EQ(placed.catalogue, changed);
    EXPECT_EQ(placed.backup, std::string(kEarlierBackup));
    EXPECT_EQ(placed.names, (std::vector<std::string>{"volmark.bak", "volmark.dat"}));
  }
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
    HostFileSystem real;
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
      HostFileSystem real;
      FaultyFileSystem faulty(real);
      faulty.FailNth(FsCall::kFlush, c.flush, EIO);
      EXPECT_EQ(program.Run({"volmark.dat"}, faulty), 1);
      EXPECT_EQ(program.Row(1), "The QUIVSORT program could not function...");
      const Left left = LeftIn(program.dir());
      EXPECT_EQ(left.catalogue, c.sorted ? sorted : original);
      if (c.sorted) {
        EXPECT_EQ(left.backup, original);
        EXPECT_EQ(program.report(), std::string("quivsort: volmark.dat: ") + kSortedInPlace +
                                        ", but the directory could not be flushed to disk: "
                                        "Input/output error\n");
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

// A run whose files set aside cannot be removed once the sorted result is
// in place still finishes, and names what stays on standard error, with
// what it holds; the next run removes it.
TEST(PutInPlaceTest, AFileSetAsideThatCannotBeRemovedIsNamedOnStandardError) {
  const std::string set_aside = "./.volmark.%s.new-" + std::to_string(::getpid()) + "-0";
  struct Case {
    int unlink;  // the n-th removal of the run fails
    const char* file;
    const char* holds;
  };
  const Case cases[] = {
      {1, "bak", "the earlier volmark.bak"},
      {2, "dat", "the catalogue as it was before the sort, as volmark.bak does"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holds);
    InProcessProgram program;
    WriteFile(program.dir() / "volmark.dat", Original());
    WriteFile(program.dir() / "volmark.bak", kEarlierBackup);
    HostFileSystem real;
    FaultyFileSystem faulty(real);
    faulty.FailNth(FsCall::kRemove, c.unlink, EIO);
    EXPECT_EQ(program.Run({"volmark.dat"}, faulty), 0);
    std::string path = set_aside;
    path.replace(path.find("%s"), 2, c.file);
    EXPECT_EQ(program.report(),
              "quivsort: " + path +
                  ": left behind, as it could not be removed (Input/output error); it holds " +
                  c.holds + ", and the next sort here removes it\n");
    EXPECT_EQ(Names(program.dir().path()).size(), 3u);
    EXPECT_EQ(LeftIn(program.dir()).backup, Original());

    EXPECT_EQ(program.Run({"volmark.dat"}), 0);
    EXPECT_EQ(program.report(), "");
    EXPECT_EQ(Names(program.dir().path()),
              (std::vector<std::string>{"volmark.bak", "volmark.dat"}));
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
  HostFileSystem real;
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
