// The built program killed (SIGKILL, which nothing can catch) at many
// moments of a sort of 4500 records: spread over the whole run, and then
// concentrated on the rewrite, from the moment the new file shows up in the
// directory. After every kill the catalogue file is either the original or
// the complete sorted result, and once it is sorted volmark.bak holds the
// original. An unfinished new file may stay behind after a kill (nothing is
// left to remove it); it is cleared before the next run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_files.h"

namespace quiv::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

std::string Original() {
  std::vector<std::string> records = {MarkedHeader("7")};
  unsigned state = 12345;
  for (int i = 0; i < 4500; ++i) {
    state = state * 1103515245u + 12345u;
    std::string name;
    for (int c = 0; c < 8; ++c) name.push_back(static_cast<char>('A' + (state >> (c * 3 + 5)) % 26));
    records.push_back(DataRecord(name, std::to_string(i % 1000), std::to_string(i % 150),
                                 i % 97 == 0 ? '\xB1' : '.'));
  }
  return CatalogueBytes(records);
}

pid_t Start(const std::string& directory) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl(QUIV_PROGRAM, QUIV_PROGRAM, "volmark.dat", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

bool HasNewFile(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string(entry->d_name).rfind(".volmark.dat.new-", 0) == 0) found = true;
  }
  ::closedir(dir);
  return found;
}

// Waits until the new file has gone again (it took the catalogue's name) or
// the program ends; true when it went while the program ran.
bool WaitForRename(const std::string& directory, pid_t pid) {
  for (;;) {
    if (!HasNewFile(directory)) return true;
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;  // ended, and reaped
  }
}

// Waits until the new file appears or the program ends; true when it
// appeared while the program ran.
bool WaitForNewFile(const std::string& directory, pid_t pid) {
  for (;;) {
    if (HasNewFile(directory)) return true;
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;  // ended, and reaped
  }
}

void Reset(const ScratchDir& dir, const std::string& original) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::filesystem::remove_all(entry.path());
  }
  WriteFile(dir / "volmark.dat", original);
}

struct Outcome {
  bool killed = false;  // the signal ended it, not its own end
};

Outcome Reap(pid_t pid) {
  int status = 0;
  Outcome outcome;
  if (::waitpid(pid, &status, 0) == pid) {
    outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  return outcome;
}

TEST(CrashSafetyTest, AKillAtAnyMomentLeavesTheOriginalOrTheSortedCatalogue) {
  ScratchDir dir;
  const std::string original = Original();

  // A clean run: its result, its length, and how long the rewrite takes.
  Reset(dir, original);
  const Clock::time_point start = Clock::now();
  const pid_t clean_pid = Start(dir.path());
  Clock::time_point appeared = Clock::now();
  bool seen = false;
  while (!seen) {
    if (HasNewFile(dir.path())) {
      seen = true;
      appeared = Clock::now();
      break;
    }
    int status;
    if (::waitpid(clean_pid, &status, WNOHANG) == clean_pid) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      break;
    }
  }
  if (seen) {
    int status = 0;
    ASSERT_EQ(::waitpid(clean_pid, &status, 0), clean_pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the clean run failed";
  }
  const Clock::time_point finished = Clock::now();
  ASSERT_TRUE(seen) << "the new file was never seen";
  const std::string sorted = ReadFile(dir / "volmark.dat");
  ASSERT_NE(sorted, original);
  ASSERT_EQ(ReadFile(dir / "volmark.bak"), original);
  const auto whole = std::chrono::duration_cast<Micros>(finished - start).count();
  const auto rewrite = std::chrono::duration_cast<Micros>(finished - appeared).count();

  int kills = 0, left_original = 0, left_sorted = 0, ended_first = 0;
  auto check = [&](const std::string& when) {
    const std::string catalogue = ReadFile(dir / "volmark.dat");
    if (catalogue == original) {
      ++left_original;
    } else if (catalogue == sorted) {
      ++left_sorted;
      EXPECT_EQ(ReadFile(dir / "volmark.bak"), original) << when;
    } else {
      ADD_FAILURE() << "killed " << when << ": the catalogue is neither the original nor sorted";
    }
  };

  // Spread over the whole run.
  constexpr int kSpread = 40;
  for (int i = 0; i < kSpread; ++i) {
    Reset(dir, original);
    const auto delay = Micros(whole * i / kSpread + (i * 37) % 200);
    const pid_t pid = Start(dir.path());
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    const Outcome outcome = Reap(pid);
    outcome.killed ? ++kills : ++ended_first;
    check("after " + std::to_string(delay.count()) + " us");
  }

  // Concentrated on the rewrite: from the moment the new file appears.
  constexpr int kRewrite = 40;
  for (int i = 0; i < kRewrite; ++i) {
    Reset(dir, original);
    const auto delay = Micros(rewrite * i / (kRewrite - 4) + (i * 13) % 50);
    const pid_t pid = Start(dir.path());
    if (WaitForNewFile(dir.path(), pid)) {
      if (delay.count() > 0) std::this_thread::sleep_for(delay);
      ::kill(pid, SIGKILL);
      const Outcome outcome = Reap(pid);
      outcome.killed ? ++kills : ++ended_first;
    } else {
      ++ended_first;
    }
    check(std::to_string(delay.count()) + " us into the rewrite");
  }

  // Right after the rename, while the directory is flushed and the program
  // ends.
  constexpr int kAfterRename = 12;
  for (int i = 0; i < kAfterRename; ++i) {
    Reset(dir, original);
    const pid_t pid = Start(dir.path());
    if (WaitForNewFile(dir.path(), pid) && WaitForRename(dir.path(), pid)) {
      if (i > 0) std::this_thread::sleep_for(Micros(i * 20));
      ::kill(pid, SIGKILL);
      const Outcome outcome = Reap(pid);
      outcome.killed ? ++kills : ++ended_first;
    } else {
      ++ended_first;
    }
    check(std::to_string(i * 20) + " us after the rename");
  }

  std::cout << "[ kills    ] a clean run " << whole << " us (rewrite " << rewrite << " us); "
            << kills << " killed, " << ended_first << " ended before the signal; left "
            << left_original << " original, " << left_sorted << " sorted, "
            << (kills + ended_first - left_original - left_sorted) << " damaged\n";
  EXPECT_GE(kills, 50);
  EXPECT_GT(left_original, 0);
}

}  // namespace
}  // namespace quiv::testing
