// The sort where only another program, a failing disk or an unusual name
// reaches it: another program changing the catalogue in the instant it is
// put in place, or taking the name volmark.bak while the run takes it; a
// backup whose flush or close fails in a failed run; the backup's name
// typed in other letters; a directory that may be searched but not read;
// and the gaps of record slots, which the new catalogue fills with 00h.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "services/file_system.h"
#include "tests/in_process_program.h"
#include "tests/quivsort_runner.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/test_files.h"

namespace quiv::testing {
namespace {

constexpr const char* kOtherProgramsFile = "another program's volmark.bak";

std::string Original() { return MixedCatalogue(30, 7, 30, "5"); }

// The sorted result of `catalogue`, from a run alone.
std::string SortedAlone(const std::string& catalogue) {
  InProcessProgram clean;
  WriteFile(clean.dir() / "volmark.dat", catalogue);
  EXPECT_EQ(clean.Run({"volmark.dat"}), 0);
  return ReadFile(clean.dir() / "volmark.dat");
}

// A catalogue whose rewrite fails after the copy: its amount sum leaves 32
// bits.
std::string FailingCatalogue() {
  std::vector<std::string> records = {MarkedHeader()};
  for (int i = 0; i < 12; ++i) records.push_back(DataRecord("R" + std::to_string(i), "999999999"));
  return CatalogueBytes(records);
}

std::optional<std::string> BackupIn(const ScratchDir& dir) {
  if (!std::filesystem::exists(dir / "volmark.bak")) return std::nullopt;
  return ReadFile(dir / "volmark.bak");
}

// Runs `action` once, just before the first call that would give a file
// whose name holds `new_file` another name (a swap, unless `after_swap`, or
// a rename): another program acting at exactly that step, however the run's
// code counts its calls.
class BeforeTakingTheName : public ForwardingFileSystem {
 public:
  BeforeTakingTheName(FileSystem& inner, std::string new_file, bool after_swap,
                      std::function<void()> action)
      : ForwardingFileSystem(inner),
        new_file_(std::move(new_file)),
        after_swap_(after_swap),
        action_(std::move(action)) {}
  int Exchange(const std::string& first, const std::string& second) override {
    if (!after_swap_) Act(first);
    return ForwardingFileSystem::Exchange(first, second);
  }
  int Rename(const std::string& from, const std::string& to) override {
    Act(from);
    return ForwardingFileSystem::Rename(from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    Act(from);
    return ForwardingFileSystem::RenameNoReplace(from, to);
  }

 private:
  void Act(const std::string& from) {
    if (!action_ || from.find(new_file_) == std::string::npos) return;
    const std::function<void()> action = std::move(action_);
    action_ = nullptr;
    action();
  }
  std::string new_file_;
  bool after_swap_;
  std::function<void()> action_;
};

// Another program writes into the catalogue, or puts another file in its
// place, just before the sort's new catalogue takes the name: after the
// run's last look and before the swap (or, where names cannot be swapped,
// the rename over it). A change it can keep stays as that program left it;
// one that a rename over it cannot keep is reported.
TEST(SortEdgesTest, AChangeInTheLastInstantIsKeptOrReported) {
  const std::string original = Original();
  const std::string sorted = SortedAlone(original);
  std::string edited = original;
  edited.replace(2 + 80 * 3, 5, "EDITD");
  const std::string replacement = MixedCatalogue(12, 9, 12, "7");
  struct Case {
    const char* what;
    bool can_swap;
    bool replaces;         // another file put in place, rather than one written into
    std::string expected;  // the catalogue after the run
  };
  const Case cases[] = {
      {"written into, swapped", true, false, edited},
      {"replaced, swapped", true, true, replacement},
      {"written into, renamed over", false, false, sorted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessProgram program;
    const std::string catalogue = program.dir() / "volmark.dat";
    WriteFile(catalogue, original);
    HostFileSystem real;
    FaultyFileSystem faulty(real);
    if (!c.can_swap) faulty.FailFrom(FsCall::kExchange, 1, EINVAL);
    // The other program acts from this process: under a lease its open would
    // wait on the run itself until the kernel's break time. These are the
    // checks of a run that could take no lease; a leased run's are tested
    // with the other program in a process of its own.
    faulty.FailFrom(FsCall::kSetLease, 1, EAGAIN);
    BeforeTakingTheName other_program(faulty, ".volmark.dat.new-", false, [&] {
      if (c.replaces) {
        const std::string other = program.dir() / "other.tmp";
        WriteFile(other, replacement);
        std::filesystem::rename(other, catalogue);
      } else {
        const int fd = ::open(catalogue.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "EDITD", 5, 2 + 80 * 3), 5);
        ::close(fd);
      }
    });
    EXPECT_EQ(program.Run({"volmark.dat"}, other_program), 1);
    EXPECT_EQ(ReadFile(catalogue), c.expected);
    EXPECT_EQ(BackupIn(program.dir()), original);
    EXPECT_EQ(Names(program.dir().path()),
              (std::vector<std::string>{"volmark.bak", "volmark.dat"}));
  }
}

// Where no volmark.bak stood, the backup takes the name only while none
// stands: a volmark.bak that another program puts there in that instant
// stays, in a run that puts its result in place and in one that fails.
TEST(SortEdgesTest, AVolmarkBakMadeMeanwhileIsNeverReplaced) {
  struct Case {
    const char* what;
    std::string catalogue;
  };
  const Case cases[] = {{"a run that puts its result in place", Original()},
                        {"a run that fails after the copy", FailingCatalogue()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessProgram program;
    WriteFile(program.dir() / "volmark.dat", c.catalogue);
    HostFileSystem real;
    // After the swap that finds no volmark.bak, before the rename that
    // takes the free name.
    BeforeTakingTheName other_program(real, ".volmark.bak.new-", true, [&] {
      WriteFile(program.dir() / "volmark.bak", kOtherProgramsFile);
    });
    EXPECT_EQ(program.Run({"volmark.dat"}, other_program), 1);
    EXPECT_EQ(ReadFile(program.dir() / "volmark.dat"), c.catalogue);
    EXPECT_EQ(BackupIn(program.dir()), kOtherProgramsFile);
    EXPECT_EQ(Names(program.dir().path()),
              (std::vector<std::string>{"volmark.bak", "volmark.dat"}));
  }
}

// Fails every close of the new backup, after closing it.
class FailingBackupClose : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int Open(const std::string& path, const OpenOptions& options) override {
    const int fd = ForwardingFileSystem::Open(path, options);
    if (fd >= 0 && path.find(".volmark.bak.new-") != std::string::npos) backups_.insert(fd);
    return fd;
  }
  int Close(int fd) override {
    const int result = ForwardingFileSystem::Close(fd);
    if (backups_.erase(fd) == 0) return result;
    errno = EIO;
    return -1;
  }

 private:
  std::set<int> backups_;
};

// A run that fails before its backup is flushed lets the copy take the
// name volmark.bak where none stood, but only once the copy is on disk: a
// copy whose flush or close fails never takes it.
TEST(SortEdgesTest, AFailedRunsCopyThatDidNotReachTheDiskTakesNoName) {
  for (const bool fail_flush : {true, false}) {
    SCOPED_TRACE(fail_flush ? "the copy's flush fails" : "the copy's close fails");
    InProcessProgram program;
    WriteFile(program.dir() / "volmark.dat", FailingCatalogue());
    HostFileSystem real;
    FaultyFileSystem faulty(real);
    faulty.FailNth(FsCall::kFlush, 1, EIO);  // the run fails before any other flush
    FailingBackupClose failing_close(real);
    FileSystem& file_system =
        fail_flush ? static_cast<FileSystem&>(faulty) : static_cast<FileSystem&>(failing_close);
    EXPECT_EQ(program.Run({"volmark.dat"}, file_system), 1);
    EXPECT_EQ(ReadFile(program.dir() / "volmark.dat"), FailingCatalogue());
    EXPECT_EQ(Names(program.dir().path()), std::vector<std::string>{"volmark.dat"});
  }
}

// The backup's name is refused as the catalogue in any letters, as it is
// the file that the sort writes, even where another file holds the name in
// small letters.
TEST(SortEdgesTest, TheBackupsNameInCapitalsIsRefused) {
  ScratchDir dir;
  const std::string catalogue = Original();
  WriteFile(dir / "VOLMARK.BAK", catalogue);
  WriteFile(dir / "volmark.bak", kOtherProgramsFile);
  const RunResult run = RunQuivsort({"VOLMARK.BAK"}, dir.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "quivsort: VOLMARK.BAK: it is the backup file volmark.bak, which the sort writes\n");
  EXPECT_EQ(ReadFile(dir / "VOLMARK.BAK"), catalogue);
  EXPECT_EQ(ReadFile(dir / "volmark.bak"), kOtherProgramsFile);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"VOLMARK.BAK", "volmark.bak"}));
}

// Where the catalogue's directory cannot be listed for a match ignoring
// case (it may be searched but not read, or it is no directory by the time
// it is listed), the name names no file; any other failure of the listing
// is a failure of the run.
TEST(SortEdgesTest, ADirectoryThatCannotBeListedHoldsNoMatch) {
  struct Case {
    int error;
    int exit_code;
  };
  const Case cases[] = {{EACCES, 2}, {ENOTDIR, 2}, {EIO, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    InProcessProgram program;
    std::filesystem::create_directory(program.dir() / "sub");
    HostFileSystem real;
    FaultyFileSystem faulty(real);
    faulty.FailNth(FsCall::kListDirectory, 1, c.error);
    EXPECT_EQ(program.Run({"sub/volmark.dat"}, faulty), c.exit_code);
    if (c.exit_code == 2) {
      EXPECT_EQ(program.Row(3), "Volmark Data file not found, or needs to be updated....");
    }
    EXPECT_EQ(Names(program.dir() / "sub"), std::vector<std::string>{});
  }
}

// The same with a real directory of mode 0333 and a user who is not root
// (root reads every directory).
TEST(SortEdgesTest, ADirectorySearchedButNotReadHoldsNoMatch) {
  std::string program = QUIV_PROGRAM;
  std::vector<std::string> arguments;
  if (::geteuid() == 0) {
    program = "/usr/bin/setpriv";
    if (::access(program.c_str(), X_OK) != 0) {
      GTEST_SKIP() << "needs setpriv to run the program as user nobody";
    }
    arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", QUIV_PROGRAM};
  }
  arguments.push_back("sub/VOLMARK.DAT");
  ScratchDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string sub = dir / "sub";
  std::filesystem::create_directory(sub);
  ::chmod(sub.c_str(), 0333);
  const RunResult run = testing::Run(program, arguments, dir.path());
  ::chmod(sub.c_str(), 0755);
  if (run.err.rfind("setpriv:", 0) == 0) {
    GTEST_SKIP() << "the program cannot be run as user nobody here: " << run.err;
  }
  EXPECT_EQ(run.exit_code, 2) << run.err;
  EXPECT_EQ(run.err,
            "quivsort: sub/VOLMARK.DAT: not found: there is no such file (nothing was created)\n");
  EXPECT_EQ(Names(sub), std::vector<std::string>{});
}

// Records shorter than their slot: the new catalogue fills the rest of
// each slot but the last with 00h; the file ends with the last text.
TEST(SortEdgesTest, SlotGapsAreFilledWithZeroBytes) {
  std::vector<std::string> records = {MarkedHeader()};
  for (int i = 0; i < 12; ++i) {
    records.push_back(std::string(1, static_cast<char>('Z' - i)) + std::string(i * 6, '.'));
  }
  InProcessProgram program;
  WriteFile(program.dir() / "volmark.dat", CatalogueBytes(records));
  ASSERT_EQ(program.Run({"volmark.dat"}), 0);
  // Sorted by name, the shortest record (Z) comes last, and the file ends
  // with its text.
  std::string expected;
  for (std::size_t i = 1; i < records.size(); ++i) {
    expected += Slot(records[records.size() - i], i + 1 < records.size());
  }
  const std::string result = ReadFile(program.dir() / "volmark.dat");
  ASSERT_GE(result.size(), 80u);
  EXPECT_EQ(result.substr(80), expected);
}

}  // namespace
}  // namespace quiv::testing
