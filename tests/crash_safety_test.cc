// The built program stopped from outside at many moments of a sort of 4500
// records. SIGKILL, which nothing can catch, is sent spread over the whole
// run, then concentrated on the rewrite (from the moment the new file shows
// up in the directory) and on the moments after the rename. After every kill
// the catalogue file is either the original or the complete sorted result,
// and once it is sorted volmark.bak holds the original. An unfinished new
// file may stay behind after SIGKILL (nothing is left to remove it); it is
// cleared before the next run. The signals a program can catch (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) end it by that signal with no new file left.
// Every run finds the backup of an earlier run at volmark.bak; a kill or a
// signal while the new backup is being made (its own new file exists, not
// yet renamed) leaves that earlier backup whole.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_files.h"

namespace quiv::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

std::string Original() { return MixedCatalogue(4500, 12345, 97, "7"); }

// Starts the program on volmark.dat in `directory`, no terminal anywhere,
// no core dump.
pid_t Start(const std::string& directory) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl(QUIV_PROGRAM, QUIV_PROGRAM, "volmark.dat", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// The names of the new files of the catalogue and of the backup.
constexpr const char* kCatalogueNew = ".volmark.dat.new-";
constexpr const char* kBackupNew = ".volmark.bak.new-";

constexpr const char* kEarlierBackup = "the backup of an earlier run";

bool HasNewFile(const std::string& directory, const char* prefix = kCatalogueNew) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string(entry->d_name).rfind(prefix, 0) == 0) found = true;
  }
  ::closedir(dir);
  return found;
}

// Waits until the new file is there (`present`) or gone again (it took the
// catalogue's name), or the program ends; true when that happened while the
// program ran. A program that ended is reaped here.
bool WaitForNewFile(const std::string& directory, pid_t pid, bool present,
                    const char* prefix = kCatalogueNew) {
  for (;;) {
    if (HasNewFile(directory, prefix) == present) return true;
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
  }
}

// Sends `signal` and reaps; true when the signal ended the program.
bool StopBy(pid_t pid, int signal) {
  ::kill(pid, signal);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

class CrashSafetyTest : public ::testing::Test {
 protected:
  // Five clean runs (the median of each span counts, so that one run slowed
  // or sped by the machine does not set the moments of every stop): the
  // result, the run's length, and how long the copy and the rewrite take.
  // The backup's new file lives for a millisecond or two; a run in which the
  // watch missed it is run again.
  void SetUp() override {
    original_ = Original();
    constexpr int kCleanRuns = 5;
    std::vector<long long> whole, rewrite, before_rename, copy;
    int tries = 0;
    for (int run = 0; run < kCleanRuns; ++run) {
      Reset();
      const Clock::time_point start = Clock::now();
      const pid_t pid = Start(dir_.path());
      if (!WaitForNewFile(dir_.path(), pid, true, kBackupNew)) {
        ASSERT_LT(++tries, 50) << "the backup's new file was never seen";
        --run;
        continue;
      }
      const Clock::time_point copying = Clock::now();
      if (!WaitForNewFile(dir_.path(), pid, true)) {
        // The new catalogue came and went while the watch was not looking
        // (the program has ended, and the watch has reaped it).
        ASSERT_LT(++tries, 50) << "the new file was never seen";
        --run;
        continue;
      }
      const Clock::time_point appeared = Clock::now();
      if (!WaitForNewFile(dir_.path(), pid, false)) {
        // Ended (and reaped) before the watch saw the rename: once more.
        ASSERT_LT(++tries, 50) << "the rename was never seen";
        --run;
        continue;
      }
      const Clock::time_point renamed = Clock::now();
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the clean run failed";
      const Clock::time_point finished = Clock::now();
      sorted_ = ReadFile(dir_ / "volmark.dat");
      ASSERT_NE(sorted_, original_);
      ASSERT_EQ(ReadFile(dir_ / "volmark.bak"), original_);
      auto micros = [](Clock::duration span) {
        return std::chrono::duration_cast<Micros>(span).count();
      };
      whole.push_back(micros(finished - start));
      rewrite.push_back(micros(finished - appeared));
      before_rename.push_back(micros(renamed - appeared));
      copy.push_back(micros(appeared - copying));
    }
    whole_ = Median(whole);
    rewrite_ = Median(rewrite);
    before_rename_ = Median(before_rename);
    copy_ = Median(copy);
  }

  static long long Median(std::vector<long long> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }

  // The catalogue back as it was, the backup of an earlier run beside it,
  // nothing else in the directory.
  void Reset() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove_all(entry.path());
    }
    WriteFile(dir_ / "volmark.dat", original_);
    WriteFile(dir_ / "volmark.bak", kEarlierBackup);
  }

  // Stops a run by `signal` about `delay` after `ready` says it may (a
  // `ready` that finds the run ended says false, having reaped it). A run
  // that ended before the signal landed (the machine was busy, or the watch
  // missed its moment) is made again with half the delay, `attempts` runs
  // at most, so that each moment is tried on a live run. Checks every run's
  // files and, but after SIGKILL (which no program can clean up after),
  // that no new file is left. Counts each run in `runs`; returns whether a
  // run was ended by the signal, and in `copying` whether the backup's new
  // file still stood when the signal was sent.
  bool StopALiveRun(int signal, Micros delay, const std::function<bool(pid_t)>& ready, int attempts,
                    const std::string& when, int& runs, bool& copying) {
    for (int attempt = 1; attempt <= attempts; ++attempt, delay /= 2) {
      Reset();
      const pid_t pid = Start(dir_.path());
      ++runs;
      bool ended_by_signal = false;
      if (ready(pid)) {
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        copying = HasNewFile(dir_.path(), kBackupNew);
        ended_by_signal = StopBy(pid, signal);
      }
      Check(std::to_string(delay.count()) + " us " + when + " by signal " + std::to_string(signal));
      if (signal != SIGKILL) {
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
          const std::string name = entry.path().filename().string();
          EXPECT_TRUE(name == "volmark.dat" || name == "volmark.bak") << "left behind: " << name;
        }
      }
      if (ended_by_signal) return true;
    }
    return false;
  }

  // A `ready` for StopALiveRun: the run has made a new file named with
  // `prefix`.
  std::function<bool(pid_t)> NewFileSeen(const char* prefix) {
    return [this, prefix](pid_t pid) { return WaitForNewFile(dir_.path(), pid, true, prefix); };
  }

  // Checks the catalogue after a stop described by `when`.
  void Check(const std::string& when) {
    const std::string catalogue = ReadFile(dir_ / "volmark.dat");
    const std::string backup = ReadFile(dir_ / "volmark.bak");
    if (catalogue == original_) {
      ++left_original_;
      EXPECT_TRUE(backup == kEarlierBackup || backup == original_)
          << "stopped " << when << ": volmark.bak damaged";
      if (backup == kEarlierBackup) ++kept_earlier_;
    } else if (catalogue == sorted_) {
      ++left_sorted_;
      EXPECT_EQ(ReadFile(dir_ / "volmark.bak"), original_) << when;
    } else {
      ADD_FAILURE() << "stopped " << when << ": the catalogue is neither the original nor sorted";
    }
  }

  ScratchDir dir_;
  std::string original_;
  std::string sorted_;
  long long whole_ = 0;
  long long rewrite_ = 0;
  long long before_rename_ = 0;  // from the new file's appearance to its rename
  long long copy_ = 0;           // from the backup's new file to the catalogue's
  int kept_earlier_ = 0;
  int left_original_ = 0;
  int left_sorted_ = 0;
};

TEST_F(CrashSafetyTest, AKillAtAnyMomentLeavesTheOriginalOrTheSortedCatalogue) {
  int kills = 0, runs = 0;
  constexpr int kAttempts = 5;
  auto stop = [&](Micros delay, const std::function<bool(pid_t)>& ready, const std::string& when) {
    bool copying = false;
    if (StopALiveRun(SIGKILL, delay, ready, kAttempts, when, runs, copying)) ++kills;
  };
  auto at_start = [](pid_t) { return true; };
  auto renamed = [&](pid_t pid) {
    return WaitForNewFile(dir_.path(), pid, true) && WaitForNewFile(dir_.path(), pid, false);
  };

  // Spread over the whole run.
  constexpr int kSpread = 40;
  for (int i = 0; i < kSpread; ++i) {
    stop(Micros(whole_ * i / kSpread + (i * 37) % 200), at_start, "after the start");
  }
  // Concentrated on the rewrite: from the moment the new file appears.
  constexpr int kRewrite = 40;
  for (int i = 0; i < kRewrite; ++i) {
    stop(Micros(before_rename_ * i / (kRewrite - 4) + (i * 13) % 50), NewFileSeen(kCatalogueNew),
         "into the rewrite");
  }
  // Right after the rename, while the directory is flushed and the program
  // ends.
  constexpr int kAfterRename = 12;
  for (int i = 0; i < kAfterRename; ++i) stop(Micros(i * 20), renamed, "after the rename");

  const int ended_first = runs - kills;
  std::cout << "[ kills    ] a clean run " << whole_ << " us (rewrite " << rewrite_ << " us, "
            << before_rename_ << " us of it before the rename); " << kills << " killed, "
            << ended_first << " ended before the signal; left " << left_original_ << " original, "
            << left_sorted_ << " sorted, " << (kills + ended_first - left_original_ - left_sorted_)
            << " damaged\n";
  EXPECT_GE(kills, 50);
  EXPECT_GT(left_original_, 0);
}

TEST_F(CrashSafetyTest, ACatchableSignalDuringTheRewriteRemovesTheNewFile) {
  int stopped = 0, runs = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE("signal " + std::to_string(signal) + ", stop " + std::to_string(i));
      // Spread over the time the new file stands beside the catalogue.
      bool copying = false;
      if (StopALiveRun(signal, Micros(before_rename_ * i / 6), NewFileSeen(kCatalogueNew), 4,
                       "into the rewrite", runs, copying)) {
        ++stopped;
      }
    }
  }
  std::cout << "[ signals  ] " << runs << " runs, " << stopped << " ended by the signal; left "
            << left_original_ << " original, " << left_sorted_ << " sorted\n";
  EXPECT_GT(stopped, 10);
}

TEST_F(CrashSafetyTest, AKillDuringTheCopyLeavesTheEarlierBackup) {
  int kills = 0, ended_first = 0, during_copy = 0;
  constexpr int kCopy = 30;
  for (int i = 0; i < kCopy; ++i) {
    Reset();
    const auto delay = Micros(copy_ * i / kCopy + (i * 7) % 20);
    const pid_t pid = Start(dir_.path());
    if (WaitForNewFile(dir_.path(), pid, true, kBackupNew)) {
      if (delay.count() > 0) std::this_thread::sleep_for(delay);
      // Still copying when the backup's new file is there.
      const bool copying = HasNewFile(dir_.path(), kBackupNew);
      // The check judges volmark.bak: the earlier backup, or the complete
      // new one when the rename came before the signal.
      if (StopBy(pid, SIGKILL)) {
        ++kills;
        if (copying) ++during_copy;
      }
    } else {
      ++ended_first;
    }
    Check(std::to_string(delay.count()) + " us into the copy");
  }
  std::cout << "[ kills    ] during the copy (" << copy_ << " us): " << kills << " killed, "
            << during_copy << " of them while the backup's new file existed, " << ended_first
            << " ended before the signal; left " << left_original_ << " original (" << kept_earlier_
            << " with the earlier volmark.bak), " << left_sorted_ << " sorted, "
            << (kills + ended_first - left_original_ - left_sorted_) << " damaged\n";
  EXPECT_GT(kept_earlier_, 0);
}

TEST_F(CrashSafetyTest, ACatchableSignalDuringTheCopyRemovesTheBackupsNewFile) {
  int stopped = 0, runs = 0, during_copy = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("signal " + std::to_string(signal) + ", stop " + std::to_string(i));
      bool copying = false;
      if (StopALiveRun(signal, Micros(copy_ * i / 4), NewFileSeen(kBackupNew), 4, "into the copy",
                       runs, copying)) {
        ++stopped;
        if (copying) ++during_copy;
      }
    }
  }
  std::cout << "[ signals  ] during the copy: " << runs << " runs, " << stopped
            << " ended by the signal (" << during_copy
            << " while the backup's new file existed); left " << left_original_ << " original ("
            << kept_earlier_ << " with the earlier volmark.bak), " << left_sorted_ << " sorted\n";
  EXPECT_GT(stopped, 10);
}

}  // namespace
}  // namespace quiv::testing
