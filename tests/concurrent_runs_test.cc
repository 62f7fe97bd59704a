// Two sort runs of the built program started together, many times: the
// second 0 to 30 ms after the first, on one catalogue, and on two
// catalogues in one directory (they share its volmark.bak). A pair never
// damages a file: the catalogue is the sorted result, volmark.bak the
// complete backup of what the run that made it loaded, and no new file is
// left. At most one run of a pair fails, with exit code 1, and then leaves
// the files as they were: it meets the other run and says so on standard
// error. Either the later run is held off by the earlier one's lock, or its
// open of the catalogue came while the earlier one held its lease: the
// earlier one then lets the catalogue go as it was, and the later one sorts
// it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_files.h"

namespace quiv::testing {
namespace {

// A catalogue of `count` records in no order (some marked deleted) that
// takes the program some tens of milliseconds to sort.
std::string Catalogue(int count, unsigned seed) { return MixedCatalogue(count, seed, 97, "7"); }

// Starts the program on `catalogue` in `directory`: standard input and
// output /dev/null, standard error to the file `err_path`.
pid_t Start(const std::string& directory, const std::string& catalogue,
            const std::string& err_path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl(QUIV_PROGRAM, QUIV_PROGRAM, catalogue.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What one run of a pair did.
struct RunOutcome {
  int exit_code = -1;
  std::string err;
};

// Starts a run on `first`, waits `delay`, starts one on `second`, and waits
// for both.
std::pair<RunOutcome, RunOutcome> RunPair(const std::string& directory,
                                          const std::string& log_directory,
                                          const std::string& first, const std::string& second,
                                          std::chrono::microseconds delay) {
  const std::string err_a = log_directory + "/a.err", err_b = log_directory + "/b.err";
  const pid_t a = Start(directory, first, err_a);
  std::this_thread::sleep_for(delay);
  const pid_t b = Start(directory, second, err_b);
  std::pair<RunOutcome, RunOutcome> runs;
  runs.first.exit_code = Wait(a);
  runs.second.exit_code = Wait(b);
  runs.first.err = ReadFile(err_a);
  runs.second.err = ReadFile(err_b);
  return runs;
}

// The sorted result of `bytes`, from a run of the program alone.
std::string SortedAlone(const std::string& bytes) {
  ScratchDir dir, logs;
  WriteFile(dir / "volmark.dat", bytes);
  EXPECT_EQ(Wait(Start(dir.path(), "volmark.dat", logs / "err")), 0);
  return ReadFile(dir / "volmark.dat");
}

// The runs of a pair that failed: each must have met the other run, by its
// lock or by its open.
int Failures(const std::pair<RunOutcome, RunOutcome>& runs, const std::string& label) {
  int failures = 0;
  for (const RunOutcome* run : {&runs.first, &runs.second}) {
    EXPECT_TRUE(run->exit_code == 0 || run->exit_code == 1)
        << label << ": exit code " << run->exit_code;
    if (run->exit_code != 0) {
      ++failures;
      const bool met =
          run->err.find("another run") != std::string::npos ||
          run->err.find("another program opened it during the run") != std::string::npos;
      EXPECT_TRUE(met) << label << ": " << run->err;
    }
  }
  EXPECT_LE(failures, 1) << label << ": both runs failed";
  return failures;
}

// Runs `pairs` pairs, `parallel` of them at a time (each in its own
// directory), with `one_pair(i)` doing and judging pair i.
void RunPairs(int pairs, int parallel, const std::function<void(int)>& one_pair) {
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < parallel; ++w) {
    workers.emplace_back([&] {
      for (int i; (i = next++) < pairs;) one_pair(i);
    });
  }
  for (std::thread& worker : workers) worker.join();
}

TEST(ConcurrentRunsTest, TwoRunsOnOneCatalogueNeverDamageIt) {
  const std::string original = Catalogue(4500, 777);
  const std::string sorted = SortedAlone(original);
  const std::string sorted_twice = SortedAlone(sorted);
  ASSERT_NE(sorted, original);

  constexpr int kPairs = 200;
  std::mutex mutex;
  int overlapped = 0, one_after_other = 0, damaged = 0;
  RunPairs(kPairs, 8, [&](int i) {
    ScratchDir dir, logs;
    WriteFile(dir / "volmark.dat", original);
    WriteFile(dir / "volmark.bak", "the backup of an earlier run");
    const auto delay = std::chrono::microseconds((i * 30000 / kPairs) % 30000);
    const std::pair<RunOutcome, RunOutcome> runs =
        RunPair(dir.path(), logs.path(), "volmark.dat", "volmark.dat", delay);
    const std::string label =
        "pair " + std::to_string(i) + ", second run " + std::to_string(delay.count()) + " us later";
    const int failures = Failures(runs, label);
    const std::string catalogue = ReadFile(dir / "volmark.dat");
    const std::string backup = ReadFile(dir / "volmark.bak");
    // One run sorted the original; when both finished, the later one sorted
    // the sorted result and backed that up.
    const bool sound = failures == 1
                           ? catalogue == sorted && backup == original
                           : failures == 0 && catalogue == sorted_twice && backup == sorted;
    EXPECT_TRUE(sound) << label << ": the catalogue is "
                       << (catalogue == original ? "the original"
                           : catalogue == sorted ? "sorted"
                                                 : "damaged")
                       << ", volmark.bak "
                       << (backup == original ? "the original" : "something else");
    const std::vector<std::string> names = Names(dir.path());
    const bool clean = names == std::vector<std::string>{"volmark.bak", "volmark.dat"};
    EXPECT_TRUE(clean) << label << ": " << names.size() << " files left";
    std::lock_guard<std::mutex> hold(mutex);
    (failures == 1 ? overlapped : one_after_other) += 1;
    if (!sound || !clean) ++damaged;
  });
  std::cout << "[ pairs    ] one catalogue of 4500 records: " << kPairs << " pairs, " << overlapped
            << " overlapped (one run held off with exit 1), " << one_after_other
            << " ran one after the other, " << damaged << " damaged\n";
}

TEST(ConcurrentRunsTest, RunsOnTwoCataloguesOfOneDirectoryShareVolmarkBakInTurn) {
  const std::string first = Catalogue(4500, 31), second = Catalogue(4500, 62);
  const std::string first_sorted = SortedAlone(first), second_sorted = SortedAlone(second);

  constexpr int kPairs = 60;
  std::mutex mutex;
  int overlapped = 0, one_after_other = 0, damaged = 0;
  RunPairs(kPairs, 6, [&](int i) {
    ScratchDir dir, logs;
    WriteFile(dir / "first.dat", first);
    WriteFile(dir / "second.dat", second);
    const auto delay = std::chrono::microseconds(i * 30000 / kPairs);
    const std::pair<RunOutcome, RunOutcome> runs =
        RunPair(dir.path(), logs.path(), "first.dat", "second.dat", delay);
    const std::string label =
        "pair " + std::to_string(i) + ", second run " + std::to_string(delay.count()) + " us later";
    const int failures = Failures(runs, label);
    const bool first_done = runs.first.exit_code == 0, second_done = runs.second.exit_code == 0;
    const std::string backup = ReadFile(dir / "volmark.bak");
    bool sound = ReadFile(dir / "first.dat") == (first_done ? first_sorted : first) &&
                 ReadFile(dir / "second.dat") == (second_done ? second_sorted : second);
    // The backup is the complete copy of a catalogue whose run finished.
    sound = sound && ((first_done && backup == first) || (second_done && backup == second));
    EXPECT_TRUE(sound) << label << ": a catalogue or volmark.bak damaged";
    const std::vector<std::string> names = Names(dir.path());
    const bool clean = names == std::vector<std::string>{"first.dat", "second.dat", "volmark.bak"};
    EXPECT_TRUE(clean) << label << ": " << names.size() << " files left";
    std::lock_guard<std::mutex> hold(mutex);
    (failures == 1 ? overlapped : one_after_other) += 1;
    if (!sound || !clean) ++damaged;
  });
  std::cout << "[ pairs    ] two catalogues of 4500 records in one directory: " << kPairs
            << " pairs, " << overlapped << " overlapped (one run held off with exit 1), "
            << one_after_other << " ran one after the other, " << damaged << " damaged\n";
}

}  // namespace
}  // namespace quiv::testing
