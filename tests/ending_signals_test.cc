// Every signal that ends a program by default, sent from outside to the
// built program while it sorts 4500 records on a real terminal (a tmux pane
// of the test's own). The pane's shell runs one sort per signal and records
// the terminal's settings (stty -g) before and after each. The test sends
// the signal as soon as a new file shows up beside the catalogue, so that
// it lands while the run is writing; a run that ended first is made again. After each run: the
// terminal's settings are back, no new file is left, the catalogue is its original bytes or the
// complete sorted result, and the run ended by that very signal. SIGPIPE and SIGXFSZ are ignored by
// the program: that run finishes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "tests/quivsort_runner.h"
#include "tests/support/ending_signal_cases.h"
#include "tests/test_files.h"
#include "tests/tmux_session.h"

namespace {

using namespace quiv::terminal_testing;
namespace qt = quiv::testing;

// 4500 records, then 16 MiB past the end of the data, which only the backup
// keeps: the run copies and flushes long enough for a signal sent on
// sight of its first new file to land while it writes.
std::string Original() {
  return qt::MixedCatalogue(4500, 4242, 89, "7") + qt::Slot(" ends the data") +
         std::string(std::size_t{16} << 20, 'x');
}

// Every ending signal, then the two that the program ignores.
std::vector<int> Signals() {
  std::vector<int> signals = quiv::testing::EndingSignals();
  for (int ignored : {SIGPIPE, SIGXFSZ}) signals.push_back(ignored);
  return signals;
}

bool Ignored(int signal_number) { return signal_number == SIGPIPE || signal_number == SIGXFSZ; }

// Runs made for one signal at most, until one is still writing when the
// signal arrives.
constexpr int kAttempts = 8;

// Names in `directory` other than the catalogue and its backup.
std::vector<std::string> OtherFiles(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name != "volmark.dat" && name != "volmark.bak") names.push_back(name);
  }
  return names;
}

// The status that the pane's shell wrote on the line "KEY STATUS", or "".
std::string StatusOf(const fs::path& statuses, const std::string& key) {
  const std::string prefix = key + " ";
  for (const std::string& line : Lines(ReadFile(statuses)))
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return "";
}

TEST(EndingSignalsTest, EachEndingSignalOnATerminalRestoresItAndLeavesNoNewFile) {
  Scratch scratch;
  const fs::path run = scratch / "run", control = scratch / "control";
  fs::create_directories(run);
  fs::create_directories(control);
  const std::string original = Original();
  std::string sorted;
  {
    qt::ScratchDir clean;
    qt::WriteFile(clean / "volmark.dat", original);
    ASSERT_EQ(qt::RunQuivsort({"volmark.dat"}, clean.path()).exit_code, 0);
    sorted = qt::ReadFile(clean / "volmark.dat");
    ASSERT_NE(sorted, original);
  }
  qt::WriteFile((control / "original").string(), original);

  const std::vector<int> signals = Signals();
  std::string list;
  for (int signal_number : signals) list += " " + std::to_string(signal_number);
  const std::string c = Quote(control.string());
  // For each signal and attempt: a fresh catalogue, the settings before,
  // the program (its process id published first), its status, the settings
  // after; then wait for the test to check the files, and run again for the
  // same signal when the test asks for another attempt.
  const std::string script =
      "ulimit -c 0; cd " + Quote(run.string()) + " || exit; for n in" + list +
      "; do a=0; while :; do a=$((a+1)); k=$n.$a; rm -f volmark.bak; cp " + c +
      "/original volmark.dat; stty -g > " + c +
      "/before.$k; sh -c 'echo $$ > \"$1\"/pid.tmp; mv \"$1\"/pid.tmp \"$1\"/pid.'$k'; exec "
      "\"$2\" volmark.dat' - " +
      c + " " + Quote(QUIV_PROGRAM) + "; echo \"$k $?\" >> " + c + "/statuses; stty -g > " + c +
      "/after.$k; while [ ! -e " + c + "/checked.$k ]; do sleep 0.01; done; [ -e " + c +
      "/again.$k ] || break; done; done; echo all runs done; exec sleep 60";
  Tmux tmux(80, 25, script);

  int during_write = 0, ended_first = 0;
  for (int signal_number : signals) {
    // A run can end before the signal lands when the machine is busy; the
    // same signal is then tried on a fresh run, a few times at most.
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      const std::string key = std::to_string(signal_number) + "." + std::to_string(attempt);
      SCOPED_TRACE("signal " + std::to_string(signal_number) + ", attempt " +
                   std::to_string(attempt));
      const fs::path pid_file = control / ("pid." + key);
      ASSERT_TRUE(WaitUntil([&] { return fs::exists(pid_file); }, 10000ms)) << tmux.Capture();
      const pid_t program = std::atoi(ReadFile(pid_file).c_str());
      ASSERT_GT(program, 0);
      const fs::path statuses = control / "statuses";
      const fs::path after = control / ("after." + key);
      // As soon as a new file stands beside the catalogue (or the program
      // has ended), the signal.
      bool seen = false;
      const auto limit = std::chrono::steady_clock::now() + 10s;
      while (!seen && StatusOf(statuses, key).empty() && std::chrono::steady_clock::now() < limit) {
        seen = !OtherFiles(run).empty();
      }
      if (seen) ::kill(program, signal_number);
      ASSERT_TRUE(WaitUntil([&] { return fs::exists(after) && !ReadFile(after).empty(); }, 10000ms))
          << tmux.Capture();

      const std::string status = StatusOf(statuses, key);
      const std::string catalogue = qt::ReadFile((run / "volmark.dat").string());
      const bool finished = status == "0";
      if (finished) {
        EXPECT_TRUE(Ignored(signal_number) || !seen) << "a finished run, though signalled";
        EXPECT_EQ(catalogue, sorted);
      } else {
        EXPECT_FALSE(Ignored(signal_number)) << "status " << status;
        EXPECT_EQ(status, std::to_string(128 + signal_number));
        EXPECT_TRUE(catalogue == original || catalogue == sorted)
            << "the catalogue is neither the original nor sorted";
      }
      if (catalogue == sorted) {
        EXPECT_EQ(qt::ReadFile((run / "volmark.bak").string()), original);
      }
      EXPECT_EQ(ReadFile(after), ReadFile(control / ("before." + key)));
      EXPECT_TRUE(OtherFiles(run).empty()) << "left behind: " << OtherFiles(run).front();
      const bool again = finished && !Ignored(signal_number) && attempt < kAttempts;
      if (again) std::ofstream(control / ("again." + key)) << "\n";
      std::ofstream(control / ("checked." + key)) << "\n";
      if (!again) {
        ++(finished ? ended_first : during_write);
        break;
      }
    }
  }
  EXPECT_TRUE(tmux.WaitForText("all runs done")) << tmux.Capture();
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
  std::cout << "[ signals  ] " << signals.size() << " signals on a terminal: " << during_write
            << " ended the run while it wrote, " << ended_first << " runs finished (" << 2
            << " of the signals are ignored)\n";
  EXPECT_GE(during_write, static_cast<int>(signals.size()) / 2);
}

}  // namespace
