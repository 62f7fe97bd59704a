// Another party acting on the files at every step of a sort. A clean run
// first counts the file-system calls of each kind; then, for every kind and
// every k up to its count, a run in which another process's act happens
// just before the k-th call of that kind: it deletes volmark.bak, truncates
// it, rewrites it in place with other bytes or replaces it by another file;
// or it appends a record slot to the catalogue (as the catalogue's own
// program does), edits one of its records in place, rewrites its control
// header's carried value or record count, or puts another file in its
// place. The header's acts between the catalogue check and the lock are the
// ones a run could judge from what it read before the lock. The other party
// is another process: an act that opens the catalogue while the run holds
// its lease waits until the run has let it go, and the test lets the run go
// on once the act has ended or is seen waiting. After each run:
// - the catalogue is the original or the complete sorted result when only
//   volmark.bak was touched, and exit code 0 comes only with the sorted
//   result;
// - a changed catalogue is never lost: it stays as the other party left it
//   (exit code 1; an act held off by the lease goes on on the catalogue as
//   it was), or the run sorted it whole because the change came before the
//   load (exit code 0), or the change came after the run had put its result
//   in place and sits on top of it;
// - volmark.bak is what the other party left or the run's complete backup
//   of what it loaded, never a mixture, and the earlier backup whenever the
//   run was refused over a changed catalogue;
// - no other file is left in the directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "services/file_system.h"
#include "tests/in_process_program.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/lease_watch.h"
#include "tests/support/other_program.h"
#include "tests/test_files.h"

namespace quiv::testing {
namespace {

constexpr const char* kEarlierBackup = "the backup of an earlier run";

// 30 data records in no order, one of them marked deleted, every slot 80
// bytes so that a slot appended at the end is a record of its own.
std::string Original() { return MixedCatalogue(30, 11, 30, "12"); }

// A file's bytes, or nothing when no file is there.
std::optional<std::string> Contents(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return ReadFile(path);
}

void Put(const std::string& path, const std::string& bytes) { WriteFile(path, bytes); }

// `bytes` written at `offset` of the file at `path`, which is opened by name
// for writing and neither created nor truncated.
void WriteInPlace(const std::string& path, const std::string& bytes, off_t offset, bool append) {
  const int fd = ::open(path.c_str(), O_WRONLY | (append ? O_APPEND : 0));
  if (fd < 0) return;
  const ssize_t done = append ? ::write(fd, bytes.data(), bytes.size())
                              : ::pwrite(fd, bytes.data(), bytes.size(), offset);
  (void)done;
  ::close(fd);
}

// The other party's acts. Each works on the files of directory `dir` by name
// as any other program would.
struct Act {
  const char* name;
  bool on_catalogue;
  std::function<void(const ScratchDir& dir)> run;
};

std::vector<Act> Acts() {
  return {
      {"deletes volmark.bak", false,
       [](const ScratchDir& dir) { ::unlink((dir / "volmark.bak").c_str()); }},
      {"truncates volmark.bak", false,
       [](const ScratchDir& dir) {
         struct stat info;
         const std::string path = dir / "volmark.bak";
         if (::stat(path.c_str(), &info) == 0) {
           const int ignored = ::truncate(path.c_str(), info.st_size / 2);
           (void)ignored;
         }
       }},
      {"rewrites volmark.bak in place", false,
       [](const ScratchDir& dir) {
         const std::string path = dir / "volmark.bak";
         const std::optional<std::string> old = Contents(path);
         if (!old) return;
         WriteInPlace(path, std::string(old->size(), 'X'), 0, false);
       }},
      {"replaces volmark.bak", false,
       [](const ScratchDir& dir) {
         Put(dir / "other.tmp", "another program's volmark.bak");
         ::rename((dir / "other.tmp").c_str(), (dir / "volmark.bak").c_str());
       }},
      {"appends a record to the catalogue", true,
       [](const ScratchDir& dir) {
         WriteInPlace(dir / "volmark.dat", Slot(DataRecord("APPENDED", "77", "3")), 0, true);
       }},
      {"edits a record of the catalogue", true,
       [](const ScratchDir& dir) {
         WriteInPlace(dir / "volmark.dat", Slot(DataRecord("EDITED", "88", "4")), 80 * 4, false);
       }},
      {"rewrites the carried value in record 1", true,
       [](const ScratchDir& dir) {
         WriteInPlace(dir / "volmark.dat", Slot(MarkedHeader("77")), 0, false);
       }},
      {"rewrites the record count in record 1", true,
       [](const ScratchDir& dir) {
         std::string header = MarkedHeader("12");
         header.replace(3, 5, "   99");
         WriteInPlace(dir / "volmark.dat", Slot(header), 0, false);
       }},
      {"replaces the catalogue", true,
       [](const ScratchDir& dir) {
         std::vector<std::string> records = {MarkedHeader("3")};
         for (int i = 0; i < 12; ++i)
           records.push_back(DataRecord("OTHER" + std::to_string(12 - i), "1"));
         Put(dir / "other.tmp", CatalogueBytes(records));
         ::rename((dir / "other.tmp").c_str(), (dir / "volmark.dat").c_str());
       }},
  };
}

// What a clean sort of `catalogue` leaves, with the calls it makes.
struct SortResult {
  std::string sorted;
  std::array<int, kFsCallKinds> counts{};
};

SortResult SortClean(const std::string& catalogue) {
  InProcessProgram program;
  WriteFile(program.dir() / "volmark.dat", catalogue);
  WriteFile(program.dir() / "volmark.bak", kEarlierBackup);
  HostFileSystem real;
  FaultyFileSystem faulty(real);
  SortResult result;
  EXPECT_EQ(program.Run({"volmark.dat"}, faulty), 0);
  result.sorted = ReadFile(program.dir() / "volmark.dat");
  for (int kind = 0; kind < kFsCallKinds; ++kind)
    result.counts[kind] = faulty.Count(static_cast<FsCall>(kind));
  return result;
}

struct Outcomes {
  int tried = 0;
  int not_reached = 0;   // the run ended before the step
  int finished = 0;      // exit 0 with the sorted result
  int refused = 0;       // exit 1, the catalogue as it was or as the other party left it
  int after_result = 0;  // the change came after the result was in place and sits on it
  int lost = 0;          // a damaged file or a change of the other party lost
  std::string lost_at;
};

class InterferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = Original();
    const SortResult clean = SortClean(original_);
    sorted_ = clean.sorted;
    counts_ = clean.counts;
    ASSERT_NE(sorted_, original_);
  }

  // The catalogue and volmark.bak once `act` has acted on the files as they
  // stood before the run.
  std::pair<std::optional<std::string>, std::optional<std::string>> ActedOnOriginal(
      const Act& act) {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", original_);
    WriteFile(dir / "volmark.bak", kEarlierBackup);
    act.run(dir);
    return {Contents(dir / "volmark.dat"), Contents(dir / "volmark.bak")};
  }

  // The sorted result of `catalogue`, sorted once.
  const std::string& SortedOf(const std::string& catalogue) {
    auto found = sorted_of_.find(catalogue);
    if (found == sorted_of_.end())
      found = sorted_of_.emplace(catalogue, SortClean(catalogue).sorted).first;
    return found->second;
  }

  // One run with `act` just before the `nth` call of `call`; judges what it
  // leaves and counts it in `outcomes`.
  void RunWith(const Act& act, FsCall call, int nth, Outcomes& outcomes) {
    const std::string step =
        std::string("before ") + kFsCallNames[static_cast<int>(call)] + " #" + std::to_string(nth);
    SCOPED_TRACE(std::string("the other party ") + act.name + " " + step);
    InProcessProgram program;
    const ScratchDir& dir = program.dir();
    WriteFile(dir / "volmark.dat", original_);
    WriteFile(dir / "volmark.bak", kEarlierBackup);
    HostFileSystem real;
    LeaseWatch watch(real);
    FaultyFileSystem faulty(watch);
    bool acted = false, held_off = false;
    std::unique_ptr<OtherProgram> other;
    std::optional<std::string> catalogue_before, catalogue_after, backup_after;
    faulty.BeforeNth(call, nth, [&] {
      acted = true;
      catalogue_before = watch.Contents(dir / "volmark.dat");
      const bool leased = watch.Held();
      other = std::make_unique<OtherProgram>([&] { act.run(dir); });
      held_off = !other->EndedOr([&] { return leased && !watch.Held(); });
      catalogue_after = watch.Contents(dir / "volmark.dat");
      backup_after = watch.Contents(dir / "volmark.bak");
    });
    ++outcomes.tried;
    const int exit_code = program.Run({"volmark.dat"}, faulty);
    if (other) other->Join();
    // An act held off by the lease went on once the run had let the
    // catalogue go, on the files as the run must have left them.
    if (held_off) std::tie(catalogue_after, backup_after) = ActedOnOriginal(act);
    const std::optional<std::string> catalogue = Contents(dir / "volmark.dat");
    const std::optional<std::string> backup = Contents(dir / "volmark.bak");

    bool sound = exit_code == 0 || exit_code == 1;
    EXPECT_TRUE(sound) << "exit code " << exit_code;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      const bool own = name == "volmark.dat" || name == "volmark.bak";
      EXPECT_TRUE(own) << "left behind: " << name;
      sound = sound && own;
    }

    // What the run loaded, judged by what it left: the changed catalogue
    // when it sorted that.
    std::string loaded = original_;
    bool cat_ok = false;
    bool after_result = false;
    if (!acted) {
      ++outcomes.not_reached;
      cat_ok = exit_code == 0 && catalogue == sorted_;
    } else if (!act.on_catalogue) {
      cat_ok = (catalogue == original_ && exit_code == 1) || catalogue == sorted_;
    } else if (catalogue_before == sorted_) {
      // The result was in place already: the change sits on top of it.
      after_result = true;
      cat_ok = catalogue == catalogue_after && exit_code == 0;
    } else if (catalogue == catalogue_after && exit_code == 1) {
      cat_ok = true;
    } else if (catalogue_after && catalogue == SortedOf(*catalogue_after) && exit_code == 0) {
      loaded = *catalogue_after;
      cat_ok = true;
    }
    EXPECT_TRUE(cat_ok) << "exit code " << exit_code << " leaving the catalogue "
                        << (catalogue == original_         ? "original"
                            : catalogue == sorted_         ? "sorted (as loaded before the change)"
                            : catalogue == catalogue_after ? "as the other party left it"
                                                           : "damaged");

    // volmark.bak: the run's complete backup of what it loaded, or whatever
    // the other party left there; a run refused over a changed catalogue
    // leaves the earlier backup as it was, also when its own had taken the
    // name already.
    const bool refused_change = act.on_catalogue && exit_code == 1;
    const bool backup_ok =
        refused_change ? backup == std::string(kEarlierBackup)
                       : backup == loaded || (acted ? backup == backup_after
                                                    : backup == std::string(kEarlierBackup));
    EXPECT_TRUE(backup_ok) << "volmark.bak is "
                           << (backup ? std::to_string(backup->size()) + " bytes of something else"
                                      : std::string("missing"));
    if (exit_code == 0 && act.on_catalogue) {
      EXPECT_EQ(backup, loaded) << "a finished run without the backup of what it sorted";
    }

    if (!(sound && cat_ok && backup_ok)) {
      ++outcomes.lost;
      outcomes.lost_at += (outcomes.lost_at.empty() ? "" : ", ") + step;
    } else if (acted && after_result) {
      ++outcomes.after_result;
    } else if (acted && exit_code == 0) {
      ++outcomes.finished;
    } else if (acted) {
      ++outcomes.refused;
    }
  }

  std::string original_;
  std::string sorted_;
  std::array<int, kFsCallKinds> counts_{};
  std::map<std::string, std::string> sorted_of_;
};

TEST_F(InterferenceTest, NoStepOfARunLosesAChangeOrWritesAMixedFile) {
  int steps = 0;
  std::string calls;
  for (int kind = 0; kind < kFsCallKinds; ++kind) {
    steps += counts_[kind];
    if (counts_[kind] > 0)
      calls += " " + std::string(kFsCallNames[kind]) + " " + std::to_string(counts_[kind]);
  }
  std::cout << "[ steps    ] a clean sort of 30 records, " << steps << " steps:" << calls << "\n";
  for (const Act& act : Acts()) {
    Outcomes outcomes;
    for (int kind = 0; kind < kFsCallKinds; ++kind) {
      for (int nth = 1; nth <= counts_[kind]; ++nth)
        RunWith(act, static_cast<FsCall>(kind), nth, outcomes);
    }
    std::cout << "[ party    ] " << act.name << ": " << outcomes.tried << " steps, "
              << outcomes.finished << " finished sorted, " << outcomes.refused
              << " refused (exit 1), " << outcomes.after_result
              << " after the result was in place, " << outcomes.not_reached << " not reached, "
              << outcomes.lost << " lost or damaged"
              << (outcomes.lost ? " (" + outcomes.lost_at + ")" : "") << "\n";
  }
}

}  // namespace
}  // namespace quiv::testing
