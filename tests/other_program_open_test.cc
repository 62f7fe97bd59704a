// Another program that opens the catalogue while a sort runs, as the
// catalogue's own program does to append a record: it opens the file by its
// name at one step of the run and writes its record only once the run is
// over, the latest a write through that open can come. With the run's lease,
// every such record is kept: an open that began while the run held the
// catalogue waits until the run has let it go, and the run, having seen it,
// puts nothing in place (or puts the catalogue back) and ends with exit code
// 1, so the record lands in the catalogue as it was; an open after the swap
// finds the sorted catalogue and the record follows the sort. Without a
// lease the run cannot know of an open that writes after its last look.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/file_system.h"
#include "services/put_in_place.h"
#include "services/write_lease.h"
#include "tests/in_process_program.h"
#include "tests/quivsort_runner.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/lease_watch.h"
#include "tests/support/other_program.h"
#include "tests/test_files.h"

namespace quiv::testing {
namespace {

constexpr const char* kEarlierBackup = "the backup of an earlier run";

// 30 data records in no order, one of them marked deleted; every slot is 80
// bytes, so an appended slot is a record of its own.
std::string Original() { return MixedCatalogue(30, 11, 30, "12"); }

std::string Appended() { return Slot(DataRecord("APPENDED", "77", "3")); }

bool Readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1;
}

std::optional<std::string> Contents(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return ReadFile(path);
}

// One step of a run: the `nth` call of `call`.
struct Step {
  FsCall call;
  int nth;
  std::string Name() const {
    return std::string(kFsCallNames[static_cast<int>(call)]) + " #" + std::to_string(nth);
  }
};

// The steps of `trail` after its first call of `from`, each named by the
// call it comes before.
std::vector<Step> StepsAfter(const std::vector<FsCall>& trail, FsCall from) {
  std::vector<Step> steps;
  std::array<int, kFsCallKinds> seen{};
  bool after = false;
  for (FsCall call : trail) {
    const int nth = ++seen[static_cast<int>(call)];
    if (after) steps.push_back({call, nth});
    after = after || call == from;
  }
  return steps;
}

struct Tally {
  int steps = 0;
  int appended_after_sort = 0;  // exit 0, the record after the sorted records
  int held_off = 0;             // exit 1, the record on the catalogue as it was
  int lost = 0;
  std::string lost_at;
};

class OtherProgramOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = Original();
    trail_ = CleanTrail(true);
  }

  // The steps of a clean run, with or without a lease; sets `sorted_`.
  std::vector<FsCall> CleanTrail(bool leases) {
    InProcessProgram program;
    WriteFile(program.dir() / "volmark.dat", original_);
    WriteFile(program.dir() / "volmark.bak", kEarlierBackup);
    HostFileSystem real;
    FaultyFileSystem faulty(real);
    if (!leases) faulty.FailFrom(FsCall::kSetLease, 1, EINVAL);
    EXPECT_EQ(program.Run({"volmark.dat"}, faulty), 0);
    sorted_ = ReadFile(program.dir() / "volmark.dat");
    return faulty.Trail();
  }

  // One run in which another program opens the catalogue just before `step`
  // and appends its record after the run; `leases` false: the file system
  // grants no lease. Judges and counts what the run leaves.
  void RunWithOpenAt(const Step& step, bool leases, Tally& tally) {
    SCOPED_TRACE("the other program opens the catalogue before " + step.Name());
    InProcessProgram program;
    const ScratchDir& dir = program.dir();
    const std::string catalogue = dir / "volmark.dat";
    WriteFile(catalogue, original_);
    WriteFile(dir / "volmark.bak", kEarlierBackup);
    HostFileSystem real;
    LeaseWatch watch(real);
    FaultyFileSystem faulty(watch);
    if (!leases) faulty.FailFrom(FsCall::kSetLease, 1, EINVAL);

    int opened[2], go[2];
    ASSERT_EQ(::pipe(opened), 0);
    ASSERT_EQ(::pipe(go), 0);
    const std::string record = Appended();
    std::unique_ptr<OtherProgram> other;
    faulty.BeforeNth(step.call, step.nth, [&] {
      const bool leased = watch.Held();
      other = std::make_unique<OtherProgram>(
          [&] {
            const int fd = ::open(catalogue.c_str(), O_WRONLY | O_APPEND);
            (void)!::write(opened[1], "o", 1);
            char byte;
            (void)!::read(go[0], &byte, 1);  // the run is over
            (void)!::write(fd, record.data(), record.size());
            ::close(fd);
          },
          std::vector<int>{opened[1], go[0]});
      other->EndedOr([&] { return Readable(opened[0]) || (leased && !watch.Held()); });
    });
    ++tally.steps;
    const int exit_code = program.Run({"volmark.dat"}, faulty);
    ::close(go[1]);
    ASSERT_TRUE(other) << "the step was not reached";
    other->Join();
    for (int fd : {opened[0], opened[1], go[0]}) ::close(fd);

    const std::optional<std::string> result = Contents(catalogue);
    const std::optional<std::string> backup = Contents(dir / "volmark.bak");
    const bool appended_after_sort =
        exit_code == 0 && result == sorted_ + record && backup == original_;
    const bool held_off = exit_code == 1 && result == original_ + record &&
                          backup == std::string(kEarlierBackup) &&
                          program.report().find(kOpenedDuringRun) != std::string::npos;
    const std::vector<std::string> names = Names(dir.path());
    const bool clean = names == std::vector<std::string>{"volmark.bak", "volmark.dat"};
    EXPECT_TRUE(clean) << names.size() << " files left";
    if (appended_after_sort && clean) {
      ++tally.appended_after_sort;
    } else if (held_off && clean) {
      ++tally.held_off;
    } else {
      ++tally.lost;
      tally.lost_at += (tally.lost_at.empty() ? "" : ", ") + step.Name();
      if (leases) {
        ADD_FAILURE() << "exit code " << exit_code << ", the catalogue "
                      << (result == sorted_              ? "sorted without the record"
                          : result == original_          ? "as it was without the record"
                          : result == original_ + record ? "as the other program left it"
                                                         : "something else")
                      << "; cause: " << program.report();
      }
    }
  }

  void Print(const char* what, const Tally& tally) {
    std::cout << "[ opens    ] " << what << ": " << tally.steps << " steps, "
              << tally.appended_after_sort << " appended after the sort (exit 0), "
              << tally.held_off << " held off and kept on the catalogue as it was (exit 1), "
              << tally.lost << " lost" << (tally.lost ? " (" + tally.lost_at + ")" : "") << "\n";
  }

  std::string original_, sorted_;
  std::vector<FsCall> trail_;
};

TEST_F(OtherProgramOpenTest, AnOpenAtAnyStepUnderTheLeaseKeepsTheRecord) {
  const std::vector<Step> steps = StepsAfter(trail_, FsCall::kSetLease);
  ASSERT_FALSE(steps.empty()) << "the run takes no lease";
  Tally tally;
  for (const Step& step : steps) RunWithOpenAt(step, true, tally);
  Print("with the lease, from its taking to the run's end", tally);
  EXPECT_GT(tally.held_off, 0);
  EXPECT_GT(tally.appended_after_sort, 0);
}

// Where no lease is granted the run goes on with its checks alone: a record
// written after its last look through an open made before the swap goes
// into the old catalogue, which the run removes. The run says nothing of it,
// and every other step still keeps the record.
TEST_F(OtherProgramOpenTest, WithoutALeaseOnlyAnOpenBeforeTheSwapLosesTheRecord) {
  trail_ = CleanTrail(false);
  const std::vector<Step> steps = StepsAfter(trail_, FsCall::kSetLease);
  ASSERT_FALSE(steps.empty());
  // The catalogue's swap is the run's last one (the backup's comes first).
  const int catalogue_swap =
      static_cast<int>(std::count(trail_.begin(), trail_.end(), FsCall::kExchange));
  Tally before_swap, after_swap;
  bool swapped = false;
  for (const Step& step : steps) {
    RunWithOpenAt(step, false, swapped ? after_swap : before_swap);
    swapped = swapped || (step.call == FsCall::kExchange && step.nth == catalogue_swap);
  }
  ASSERT_TRUE(swapped);
  Print("without a lease, before the catalogue's swap", before_swap);
  Print("without a lease, after it", after_swap);
  EXPECT_EQ(after_swap.lost, 0);
  EXPECT_EQ(after_swap.appended_after_sort, after_swap.steps);
}

// A file system double on which the run's lease is seen broken from the
// `from`-th question on, as when another program began to open the
// catalogue just then.
class LeaseBrokenFrom : public ForwardingFileSystem {
 public:
  LeaseBrokenFrom(FileSystem& inner, int from) : ForwardingFileSystem(inner), from_(from) {}
  int GetLease(int fd, Lease* lease) override {
    const int result = ForwardingFileSystem::GetLease(fd, lease);
    if (++asked_ >= from_) *lease = Lease::kNone;
    return result;
  }
  int asked() const { return asked_; }

 private:
  int from_;
  int asked_ = 0;
};

// A break seen at each point where the run asks after its lease, on a file
// system that exchanges names and on one that can only rename over: before
// the result is in place the run puts nothing there, after the swap it puts
// the catalogue back, and where it can no longer do either (the old
// catalogue renamed over or removed) it says so; exit code 1 every time.
TEST_F(OtherProgramOpenTest, ABreakAtEachQuestionLeavesTheCatalogueOrSaysItIsSorted) {
  int questions = 0;
  {
    InProcessProgram program;
    WriteFile(program.dir() / "volmark.dat", original_);
    HostFileSystem real;
    LeaseBrokenFrom count(real, 1 << 30);
    ASSERT_EQ(program.Run({"volmark.dat"}, count), 0);
    questions = count.asked();
  }
  ASSERT_GT(questions, 0);
  for (const bool exchanges : {true, false}) {
    int in_place = 0;
    for (int from = 1; from <= questions; ++from) {
      SCOPED_TRACE(std::string(exchanges ? "swapping" : "renaming over") + ", broken at question " +
                   std::to_string(from));
      InProcessProgram program;
      WriteFile(program.dir() / "volmark.dat", original_);
      WriteFile(program.dir() / "volmark.bak", kEarlierBackup);
      HostFileSystem real;
      LeaseBrokenFrom broken(real, from);
      FaultyFileSystem faulty(broken);
      if (!exchanges) faulty.FailFrom(FsCall::kExchange, 1, EINVAL);
      EXPECT_EQ(program.Run({"volmark.dat"}, faulty), 1);
      const std::string catalogue = ReadFile(program.dir() / "volmark.dat");
      const std::string backup = ReadFile(program.dir() / "volmark.bak");
      const std::string& report = program.report();
      if (catalogue == sorted_) {
        ++in_place;
        EXPECT_EQ(backup, original_);
        EXPECT_NE(report.find(std::string(kSortedInPlace) +
                              ", but another program opened the old catalogue"),
                  std::string::npos)
            << report;
      } else {
        EXPECT_EQ(catalogue, original_);
        // Renaming over, the earlier backup is gone once the new one has
        // taken its name.
        EXPECT_TRUE(backup == kEarlierBackup || (!exchanges && backup == original_));
        EXPECT_EQ(report, std::string("quivsort: volmark.dat: ") + kOpenedDuringRun + "\n");
      }
      EXPECT_EQ(Names(program.dir().path()),
                (std::vector<std::string>{"volmark.bak", "volmark.dat"}));
    }
    // Swapping, only a break seen after the old catalogue's removal finds
    // the result in place; renaming over, also the one right after the
    // rename.
    EXPECT_EQ(in_place, exchanges ? 1 : 2);
  }
}

// A catalogue that another program holds open can be leased by no one: the
// run sorts it as it does without that program, and says nothing more.
TEST(OtherProgramHoldingTheCatalogueTest, NoLeaseAndTheRunSortsAsWithoutIt) {
  const std::string original = Original();
  RunResult alone, beside;
  std::string sorted_alone, sorted_beside;
  {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", original);
    alone = RunQuivsort({"volmark.dat"}, dir.path());
    sorted_alone = ReadFile(dir / "volmark.dat");
  }
  {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", original);
    const int held = ::open((dir / "volmark.dat").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    beside = RunQuivsort({"volmark.dat"}, dir.path());
    sorted_beside = ReadFile(dir / "volmark.dat");
    ::close(held);
  }
  EXPECT_EQ(alone.exit_code, 0);
  EXPECT_NE(sorted_alone, original);
  EXPECT_EQ(beside.exit_code, alone.exit_code);
  EXPECT_EQ(sorted_beside, sorted_alone);
  EXPECT_EQ(beside.out, alone.out);
  EXPECT_EQ(beside.err, "");
}

}  // namespace
}  // namespace quiv::testing
