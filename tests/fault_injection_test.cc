// Both jobs with one file-system operation after another made to fail.
// A clean run first counts the calls of each kind; then, for every kind and
// every k up to its count, a run in which the k-th call of that kind fails
// (EIO, or ENOSPC for writes), is cut short (writes), or fails together with
// every later call of its kind. After each run the catalogue file is either
// byte for byte the original or the complete sorted result, a success is
// always the sorted result, volmark.bak is either the earlier backup,
// untouched, or the original (always the original once the catalogue is
// sorted), and no other file is left in the directory but those that were
// there: the new file that a killed run left stays whole or is removed, and
// a file of another name stays. The listing job,
// swept the same way, never changes the catalogue file, and a listing that
// finishes is complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/program_frame.h"
#include "console/console.h"
#include "services/command_tail.h"
#include "services/file_system.h"
#include "services/file_table.h"
#include "tests/in_process_program.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/scripted_backend.h"
#include "tests/test_files.h"

namespace quiv::testing {
namespace {

using Counts = std::array<int, kFsCallKinds>;

// 30 data records in no order, one of them marked deleted, with amounts and
// a carried value in the header.
std::string Original() { return MixedCatalogue(30, 12, 30, "12", false); }

struct CleanRun {
  std::string sorted;
  Counts counts{};
};

// What an earlier run left as volmark.bak: a failed run must keep it.
constexpr const char* kEarlierBackup = "the backup of an earlier run";

// A new file that a killed run left beside the catalogue, which a run
// removes, and a file that no run may touch.
constexpr const char* kLeftover = ".volmark.dat.new-1-0";
constexpr const char* kOtherFile = "notes.txt";

void PlantFiles(const ScratchDir& dir, const std::string& original) {
  WriteFile(dir / "volmark.dat", original);
  WriteFile(dir / "volmark.bak", kEarlierBackup);
  WriteFile(dir / kLeftover, "left by a killed run");
  WriteFile(dir / kOtherFile, "not the run's");
}

Counts CountsOf(const FaultyFileSystem& faulty) {
  Counts counts{};
  for (int kind = 0; kind < kFsCallKinds; ++kind)
    counts[kind] = faulty.Count(static_cast<FsCall>(kind));
  return counts;
}

CleanRun RunClean(const std::string& original) {
  CleanRun clean;
  InProcessProgram program;
  PlantFiles(program.dir(), original);
  HostFileSystem real;
  FaultyFileSystem faulty(real);
  EXPECT_EQ(program.Run({"volmark.dat"}, faulty), 0);
  clean.counts = CountsOf(faulty);
  clean.sorted = ReadFile(program.dir() / "volmark.dat");
  EXPECT_NE(clean.sorted, original);
  EXPECT_EQ(ReadFile(program.dir() / "volmark.bak"), original);
  EXPECT_FALSE(std::filesystem::exists(program.dir() / kLeftover));
  return clean;
}

enum class FaultKind { kOnce, kShort, kFromThenOn };

struct Tally {
  int injected = 0;
  int failed_cleanly = 0;     // ended in the error handler, catalogue intact
  int finished = 0;           // the fault did not stop the run
  std::string finished_with;  // which faults those were
};

// Runs the sort with one fault and checks what it leaves behind.
void RunWithFault(const std::string& original, const CleanRun& clean, FsCall call, int nth,
                  FaultKind kind, Tally& tally) {
  const int index = static_cast<int>(call);
  const bool write = call == FsCall::kWriteAt || call == FsCall::kWrite;
  const std::string label = std::string(kFsCallNames[index]) + " #" + std::to_string(nth) +
                            (kind == FaultKind::kShort        ? " written short"
                             : kind == FaultKind::kFromThenOn ? " and every later one fails"
                                                              : " fails");
  SCOPED_TRACE(label);

  InProcessProgram program;
  PlantFiles(program.dir(), original);
  HostFileSystem real;
  FaultyFileSystem faulty(real);
  switch (kind) {
    case FaultKind::kOnce:
      faulty.FailNth(call, nth, write ? ENOSPC : EIO);
      break;
    case FaultKind::kShort:
      faulty.ShortWriteNth(call, nth, 1);
      break;
    case FaultKind::kFromThenOn:
      faulty.FailFrom(call, nth, write ? ENOSPC : EIO);
      break;
  }
  ++tally.injected;
  const int exit_code = program.Run({"volmark.dat"}, faulty);

  const std::string catalogue = ReadFile(program.dir() / "volmark.dat");
  const bool intact = catalogue == original;
  const bool sorted = catalogue == clean.sorted;
  EXPECT_TRUE(intact || sorted) << "the catalogue is neither the original nor the sorted result";
  EXPECT_TRUE(exit_code == 0 || exit_code == 1) << "exit code " << exit_code;
  if (exit_code == 0) {
    EXPECT_TRUE(sorted) << "a finished run without the sorted result";
    ++tally.finished;
    tally.finished_with += (tally.finished_with.empty() ? "" : ", ") + label;
  } else if (exit_code == 1) {
    EXPECT_EQ(program.Row(1), "The QUIVSORT program could not function...");
    EXPECT_EQ(program.Row(2), "Press any key to return to QUIV");
    if (intact || sorted) ++tally.failed_cleanly;
  }

  // The earlier backup goes only when the new one, complete, takes its name
  // and the catalogue's rename follows: a run that leaves the catalogue as
  // it was leaves the earlier backup too. Only when every swap from one on
  // fails can the earlier backup not be given back; it then stays whole
  // under the new file's name.
  const bool no_swap_back = kind == FaultKind::kFromThenOn && call == FsCall::kExchange;
  const std::string backup = ReadFile(program.dir() / "volmark.bak");
  EXPECT_TRUE(backup == kEarlierBackup || backup == original) << "volmark.bak damaged";
  if (sorted || exit_code == 0) {
    EXPECT_EQ(backup, original) << "the catalogue was replaced without its backup";
  } else if (!no_swap_back) {
    EXPECT_EQ(backup, kEarlierBackup) << "a failed run lost the earlier backup";
  }

  // A removal that fails, or a swap back that cannot be made, leaves a file
  // set aside under the program's own naming (the next run removes it):
  // whole, the earlier backup or the original catalogue, and named on
  // standard error when the sorted result is in place. A removal that
  // keeps failing cannot take an unfinished new file away either.
  const bool may_leave_aside = call == FsCall::kRemove || no_swap_back;
  if (!(kind == FaultKind::kFromThenOn && call == FsCall::kRemove)) {
    for (const auto& entry : std::filesystem::directory_iterator(program.dir().path())) {
      const std::string name = entry.path().filename().string();
      const bool own =
          name == "volmark.dat" || name == "volmark.bak" || name == kLeftover || name == kOtherFile;
      const bool set_aside =
          !own && may_leave_aside &&
          (name.rfind(".volmark.bak.new-", 0) == 0 || name.rfind(".volmark.dat.new-", 0) == 0);
      EXPECT_TRUE(own || set_aside) << "left behind: " << name;
      if (set_aside) {
        const std::string kept = ReadFile(entry.path().string());
        EXPECT_TRUE(kept == kEarlierBackup || kept == original) << name << " is damaged";
        // Once the result is in place, what stays is told on standard error.
        if (sorted) {
          EXPECT_NE(program.report().find("./" + name + ": left behind"), std::string::npos)
              << name << " stays without a word: " << program.report();
        }
      }
    }
  }
  // The leftover is removed or stays as it was; the other file always stays.
  if (std::filesystem::exists(program.dir() / kLeftover)) {
    EXPECT_EQ(ReadFile(program.dir() / kLeftover), "left by a killed run");
  }
  EXPECT_EQ(ReadFile(program.dir() / kOtherFile), "not the run's");
}

TEST(FaultInjectionTest, EveryFailingCallLeavesTheOriginalOrTheSortedCatalogue) {
  const std::string original = Original();
  const CleanRun clean = RunClean(original);
  ASSERT_FALSE(HasFailure());

  Tally tally;
  std::string calls;
  for (int index = 0; index < kFsCallKinds; ++index) {
    const FsCall call = static_cast<FsCall>(index);
    const int count = clean.counts[index];
    if (count > 0) calls += " " + std::string(kFsCallNames[index]) + " " + std::to_string(count);
    for (int nth = 1; nth <= count; ++nth) {
      RunWithFault(original, clean, call, nth, FaultKind::kOnce, tally);
      RunWithFault(original, clean, call, nth, FaultKind::kFromThenOn, tally);
      if (call == FsCall::kWriteAt || call == FsCall::kWrite) {
        RunWithFault(original, clean, call, nth, FaultKind::kShort, tally);
      }
    }
  }
  std::cout << "[ calls    ] a clean sort of 30 records:" << calls << "\n"
            << "[ faults   ] " << tally.injected << " injected, " << tally.failed_cleanly
            << " ended in the error handler with the catalogue intact or sorted, " << tally.finished
            << " finished with the sorted result (" << tally.finished_with << ")\n";
  EXPECT_EQ(tally.failed_cleanly + tally.finished, tally.injected);
}

// The listing job in `dir` through `file_system`, the answer list.txt typed
// ahead for its prompt; returns the exit code.
int RunListing(const ScratchDir& dir, FileSystem& file_system) {
  ScriptedBackend backend;
  backend.Pipe("list.txt\r");
  Console console(backend, backend);
  return RunProgramIn(dir.path(), console, file_system, {"volmark.dat", "\u2591-\u2591"});
}

TEST(FaultInjectionTest, EveryFailingCallOfAListingLeavesTheCatalogueAlone) {
  const std::string original = Original();
  std::string listing;
  Counts counts{};
  {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", original);
    HostFileSystem real;
    FaultyFileSystem faulty(real);
    ASSERT_EQ(RunListing(dir, faulty), 0);
    counts = CountsOf(faulty);
    listing = ReadFile(dir / "list.txt");
    ASSERT_FALSE(listing.empty());
  }

  int injected = 0, failed = 0, finished = 0;
  std::string finished_with;
  for (int index = 0; index < kFsCallKinds; ++index) {
    const FsCall call = static_cast<FsCall>(index);
    const bool write = call == FsCall::kWriteAt || call == FsCall::kWrite;
    for (int nth = 1; nth <= counts[index]; ++nth) {
      for (int variant = 0; variant < (write ? 2 : 1); ++variant) {
        const std::string label = std::string(kFsCallNames[index]) + " #" + std::to_string(nth) +
                                  (variant ? " written short" : " fails");
        SCOPED_TRACE(label);
        ScratchDir dir;
        WriteFile(dir / "volmark.dat", original);
        HostFileSystem real;
        FaultyFileSystem faulty(real);
        if (variant) {
          faulty.ShortWriteNth(call, nth, 1);
        } else {
          faulty.FailNth(call, nth, write ? ENOSPC : EIO);
        }
        ++injected;
        const int exit_code = RunListing(dir, faulty);
        EXPECT_TRUE(exit_code == 0 || exit_code == 1) << "exit code " << exit_code;
        exit_code == 0 ? ++finished : ++failed;
        EXPECT_EQ(ReadFile(dir / "volmark.dat"), original);
        if (exit_code == 0) {
          finished_with += (finished_with.empty() ? "" : ", ") + label;
          EXPECT_EQ(ReadFile(dir / "list.txt"), listing) << "a finished listing is complete";
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
          const std::string name = entry.path().filename().string();
          EXPECT_TRUE(name == "volmark.dat" || name == "list.txt") << "left behind: " << name;
        }
      }
    }
  }
  std::cout << "[ faults   ] listing: " << injected << " injected, " << failed
            << " ended in the error handler, " << finished << " finished with the full listing ("
            << finished_with << ")\n";
}

}  // namespace
}  // namespace quiv::testing
