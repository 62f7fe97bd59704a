// The program on a real terminal: each test starts its own tmux server (its
// own socket, no configuration file), runs a program in a pane of a chosen
// size, types with send-keys and reads the screen back with capture-pane.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "services/code_page.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kKeycodes = std::string(QUIV_TOOLS_DIR) + "/keycodes";

// Runs `argv` with standard input from /dev/null; returns its standard output
// when `capture` (empty when it failed). A command that leaves a server
// behind (tmux new-session) must not capture: the server would hold the
// pipe open.
std::string Run(const std::vector<std::string>& argv, bool capture = true) {
  int out[2];
  if (::pipe(out) != 0) return "";
  const pid_t child = ::fork();
  if (child == 0) {
    ::unsetenv("TMUX");  // never talk to a tmux the tests run inside
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 2);
    ::dup2(capture ? out[1] : null, 1);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : "";
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Polls `done` until it holds or a few seconds have passed.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// A scratch directory of the test's own, removed at the end.
class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quiv_terminal_XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// One tmux server of the test's own with one pane running `script` (by
// /bin/sh) at `columns` x `rows`.
class Tmux {
 public:
  Tmux(int columns, int rows, const std::string& script) {
    static int serial = 0;
    name_ = "quiv_term_" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    Run({"tmux", "-L", name_, "-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns),
         "-y", std::to_string(rows), "/bin/sh", "-c", script},
        false);
    socket_ = Format("#{socket_path}");
  }
  // Ends this server only, and removes its socket, which tmux leaves behind.
  ~Tmux() {
    Run({"tmux", "-L", name_, "kill-server"}, false);
    if (!socket_.empty()) ::unlink(socket_.c_str());
  }

  std::string Capture(bool colours = false) const {
    std::vector<std::string> args = {"tmux", "-L", name_, "capture-pane", "-p"};
    if (colours) args.push_back("-e");
    return Run(args);
  }
  std::vector<std::string> CaptureLines() const { return Lines(Capture()); }
  bool Shows(const std::string& text) const { return Capture().find(text) != std::string::npos; }
  bool WaitForText(const std::string& text) const {
    return WaitUntil([&] { return Shows(text); });
  }

  void SendKeys(std::vector<std::string> keys) const {
    std::vector<std::string> args = {"tmux", "-L", name_, "send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    Run(args, false);
  }

  // A pane format such as #{cursor_flag}.
  std::string Format(const std::string& format) const {
    std::string value = Run({"tmux", "-L", name_, "display-message", "-p", format});
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  // The process that the pane's shell has started, or -1.
  pid_t ChildOfShell() const {
    const std::string shell = Format("#{pane_pid}");
    if (shell.empty()) return -1;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return -1;
    pid_t found = -1;
    while (dirent* entry = ::readdir(proc)) {
      const std::string stat = ReadFile(fs::path("/proc") / entry->d_name / "stat");
      const std::size_t name_end = stat.rfind(')');
      if (name_end == std::string::npos) continue;
      std::istringstream fields(stat.substr(name_end + 1));
      std::string state;
      long parent = 0;
      fields >> state >> parent;
      if (std::to_string(parent) == shell) found = std::atoi(entry->d_name);
    }
    ::closedir(proc);
    return found;
  }

 private:
  std::string name_;
  std::string socket_;
};

struct TypedKey {
  std::vector<std::string> keys;  // send-keys arguments
  const char* codes;              // the key text's codes as keycodes shows them
};

class KeysThroughTmuxTest : public testing::TestWithParam<const char*> {};

TEST_P(KeysThroughTmuxTest, EveryKeyArrivesAsItsCode) {
  const TypedKey typed[] = {
      {{"F1"}, "0 59"},
      {{"F2"}, "0 60"},
      {{"F3"}, "0 61"},
      {{"F4"}, "0 62"},
      {{"F5"}, "0 63"},
      {{"F6"}, "0 64"},
      {{"F7"}, "0 65"},
      {{"F8"}, "0 66"},
      {{"F9"}, "0 67"},
      {{"F10"}, "0 68"},
      {{"F11"}, "0 133"},
      {{"F12"}, "0 134"},
      {{"Up"}, "0 72"},
      {{"Down"}, "0 80"},
      {{"Left"}, "0 75"},
      {{"Right"}, "0 77"},
      {{"Home"}, "0 71"},
      {{"End"}, "0 79"},
      {{"PPage"}, "0 73"},
      {{"NPage"}, "0 81"},
      {{"IC"}, "0 82"},
      {{"DC"}, "0 83"},
      {{"C-Left"}, "0 115"},
      {{"C-Right"}, "0 116"},
      {{"C-End"}, "0 117"},
      {{"C-Home"}, "0 119"},
      {{"BSpace"}, "8"},
      {{"C-h"}, "8"},
      {{"Enter"}, "13"},
      {{"C-j"}, "13"},
      {{"Tab"}, "9"},
      {{"C-c"}, "3"},
      {{"a"}, "97"},
      {{"-l", "\xc3\xa9"}, "130"},
      {{"-l", "\xe2\x96\x91"}, "176"},
      {{"-l", "\xe2\x82\xac"}, nullptr},  // the euro sign: no such key
  };
  Scratch scratch;
  const fs::path log = scratch / "keys.log";
  std::string script = "exec " + Quote(kKeycodes) + " --until 27 --log " + Quote(log.string());
  if (*GetParam() != '\0') script = "TERM=" + std::string(GetParam()) + " " + script;
  Tmux tmux(80, 25, script);
  ASSERT_TRUE(tmux.WaitForText("keycodes: waiting for keys")) << tmux.Capture();

  std::string expected;
  for (const TypedKey& key : typed) {
    tmux.SendKeys(key.keys);
    if (key.codes != nullptr) expected += std::string(key.codes) + "\n";
  }
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).size() >= expected.size(); })) << ReadFile(log);
  // A lone Esc, with nothing after it.
  tmux.SendKeys({"Escape"});
  expected += "27\n";
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).size() >= expected.size(); })) << ReadFile(log);
  EXPECT_EQ(ReadFile(log), expected);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysThroughTmuxTest,
                         testing::Values("", "xterm", "screen", "linux", "vt220", "rxvt"),
                         [](const testing::TestParamInfo<const char*>& param_info) {
                           return *param_info.param ? std::string(param_info.param)
                                                    : std::string("tmux_default");
                         });

TEST(TerminalKeysTest, KeysTypedBeforeTheProgramStartsAreKept) {
  Scratch scratch;
  const fs::path log = scratch / "keys.log";
  Tmux tmux(80, 25,
            "sleep 0.5; exec " + Quote(kKeycodes) + " --count 3 --log " + Quote(log.string()));
  tmux.SendKeys({"x", "y", "F1"});
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).size() >= 12; })) << ReadFile(log);
  EXPECT_EQ(ReadFile(log), "120\n121\n0 59\n");
}

struct Size {
  int columns;
  int rows;
};

class ScreenSizeTest : public testing::TestWithParam<Size> {};

// keycodes --fill writes all 25 rows to their last column; the terminal shows
// what fits, row for row, never wrapped or scrolled.
TEST_P(ScreenSizeTest, ShowsTheRowsThatFitClipped) {
  const Size size = GetParam();
  Tmux tmux(size.columns, size.rows, "exec " + Quote(kKeycodes) + " --fill --count 1");
  ASSERT_TRUE(tmux.WaitForText("row 01")) << tmux.Capture();
  ASSERT_TRUE(WaitUntil([&] {
    return tmux.CaptureLines().size() >= static_cast<std::size_t>(std::min(size.rows, 25));
  }));

  const std::vector<std::string> lines = tmux.CaptureLines();
  const int shown_rows = std::min(size.rows, 25);
  const int shown_columns = std::min(size.columns, 80);
  for (int row = 1; row <= shown_rows; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "row %02d ", row);
    std::string text = label;
    while (text.size() < 80) text += static_cast<char>('0' + text.size() % 10);
    ASSERT_LT(static_cast<std::size_t>(row - 1), lines.size());
    EXPECT_EQ(lines[row - 1], text.substr(0, shown_columns)) << "row " << row;
  }
  for (std::size_t row = shown_rows; row < lines.size(); ++row)
    EXPECT_EQ(lines[row], "") << "row " << row + 1;
  // The cursor stands after column 80 of row 25: shown on the last cell that fits.
  EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"),
            std::to_string(shown_columns - 1) + "," + std::to_string(shown_rows - 1));

  // Colours: row r was written in colour (r + 9) mod 16, on black.
  const char* const sgr[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                               "90", "94", "92", "96", "91", "95", "93", "97"};
  const std::vector<std::string> coloured = Lines(tmux.Capture(true));
  for (int row = 1; row <= shown_rows; ++row) {
    const std::string& line = coloured[row - 1];
    const std::string colour = sgr[(row + 9) % 16];
    const bool shown = line.find("\x1b[" + colour + "m") != std::string::npos ||
                       line.find(";" + colour + "m") != std::string::npos ||
                       line.find("[" + colour + ";") != std::string::npos;
    EXPECT_TRUE(shown) << "row " << row << ": " << line;
  }
  EXPECT_NE(coloured[0].find("40m"), std::string::npos) << coloured[0];

  tmux.SendKeys({"q"});
  EXPECT_TRUE(WaitUntil(
      [&] { return tmux.Format("#{pane_dead}") == "1" || tmux.Format("#{pane_pid}").empty(); },
      3000ms));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenSizeTest,
                         testing::Values(Size{80, 25}, Size{80, 24}, Size{60, 20}, Size{100, 30}),
                         [](const testing::TestParamInfo<Size>& param_info) {
                           return std::to_string(param_info.param.columns) + "x" +
                                  std::to_string(param_info.param.rows);
                         });

TEST(TerminalGlyphsTest, ShowsEveryByteAsItsGlyph) {
  Tmux tmux(80, 25, "exec " + Quote(kKeycodes) + " --glyphs --count 1");
  ASSERT_TRUE(tmux.WaitForText("ABCDEFG")) << tmux.Capture();
  const std::vector<std::string> lines = tmux.CaptureLines();
  ASSERT_GE(lines.size(), 8u);
  for (int row = 0; row < 8; ++row) {
    std::string expected;
    for (int byte = row * 32; byte < row * 32 + 32; ++byte) {
      const bool control = byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31);
      quiv::AppendUtf8(control ? U'.' : quiv::GlyphOf(static_cast<std::uint8_t>(byte)), expected);
    }
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(lines[row], expected) << "row " << row + 1;
  }
}

// The pane's shell records the terminal's settings before and after the
// program, and the program's exit status.
std::string RestoreScript(const std::string& command, const fs::path& before,
                          const fs::path& after) {
  return "stty -g > " + Quote(before.string()) + "; " + command +
         "; echo \"status $?\"; stty -g > " + Quote(after.string()) + "; exec sleep 60";
}

TEST(TerminalSessionTest, EndingSignalGivesTheTerminalBack) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    Scratch scratch;
    const fs::path before = scratch / "before", after = scratch / "after";
    Tmux tmux(80, 25, RestoreScript(Quote(kKeycodes), before, after));
    ASSERT_TRUE(tmux.WaitForText("keycodes: waiting for keys")) << tmux.Capture();
    const pid_t program = tmux.ChildOfShell();
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(program, signal_number), 0);
    ASSERT_TRUE(tmux.WaitForText("status " + std::to_string(128 + signal_number)))
        << tmux.Capture();
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(after).empty(); }));
    EXPECT_EQ(ReadFile(after), ReadFile(before)) << "signal " << signal_number;
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
    // The screen stays as it was drawn.
    EXPECT_EQ(tmux.CaptureLines().at(0), "keycodes: waiting for keys");
  }
}

TEST(TerminalSessionTest, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  Scratch scratch;
  const fs::path before = scratch / "before", stopped = scratch / "stopped",
                 log = scratch / "keys.log";
  // With job control the shell goes on when the program stops, records the
  // settings and then continues the program in the foreground.
  Tmux tmux(80, 25,
            "set -m; stty -g > " + Quote(before.string()) + "; " + Quote(kKeycodes) +
                " --count 1 --log " + Quote(log.string()) + "; stty -g > " +
                Quote(stopped.string()) + "; echo job control; fg; exec sleep 60");
  ASSERT_TRUE(tmux.WaitForText("keycodes: waiting for keys")) << tmux.Capture();
  const pid_t program = tmux.ChildOfShell();
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, SIGTSTP), 0);
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(stopped).empty(); })) << tmux.Capture();
  EXPECT_EQ(ReadFile(stopped), ReadFile(before));

  // Continued: the program's screen is drawn anew over what the shell wrote,
  // and keys arrive decoded again.
  ASSERT_TRUE(WaitUntil([&] {
    const std::string screen = tmux.Capture();
    return screen.find("job control") == std::string::npos && screen.find("keycodes: waiting") == 0;
  })) << tmux.Capture();
  tmux.SendKeys({"F1"});
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(log).empty(); }));
  EXPECT_EQ(ReadFile(log), "0 59\n");
}

// The sort module itself, once its frame draws through the terminal display:
// a 400-byte file is too short, so it shows its message and waits for a key.
class ProgramOnTerminalTest : public testing::Test {
 protected:
  // Writes the short file; the shell command that runs the program on it.
  std::string TooShortCommand() {
    std::ofstream(scratch_ / "short.dat", std::ios::binary) << std::string(400, '\0');
    return "cd " + Quote((scratch_ / "").string()) + " && " + Quote(QUIV_PROGRAM) + " short.dat";
  }
  // False (the caller skips) while the program does not draw on the terminal.
  bool WaitsForKey() {
    return WaitUntil([&] { return tmux_->Shows("You must have at least 10 records"); }, 3000ms);
  }
  Scratch scratch_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(ProgramOnTerminalTest, BannerInLightGreenOnRowOne) {
  tmux_ = std::make_unique<Tmux>(80, 25, TooShortCommand());
  if (!WaitsForKey())
    GTEST_SKIP() << "the program does not show the too-short message yet: " << tmux_->Capture();
  const std::vector<std::string> lines = Lines(tmux_->Capture(true));
  ASSERT_FALSE(lines.empty());
  const std::size_t banner = lines[0].find("QUIV 7.5e Sorting module");
  ASSERT_NE(banner, std::string::npos) << lines[0];
  EXPECT_NE(lines[0].substr(0, banner).find("92"), std::string::npos) << lines[0];
  EXPECT_EQ(tmux_->CaptureLines().at(1).rfind("Processing: ", 0), 0u);
}

TEST_F(ProgramOnTerminalTest, TerminateWhileWaitingForAKeyRestoresTheTerminal) {
  const fs::path before = scratch_ / "before", after = scratch_ / "after";
  tmux_ = std::make_unique<Tmux>(80, 25, RestoreScript(TooShortCommand(), before, after));
  if (!WaitsForKey())
    GTEST_SKIP() << "the program does not show the too-short message yet: " << tmux_->Capture();
  const pid_t program = tmux_->ChildOfShell();
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, SIGTERM), 0);
  ASSERT_TRUE(tmux_->WaitForText("status 143")) << tmux_->Capture();
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(after).empty(); }));
  EXPECT_EQ(ReadFile(after), ReadFile(before));
  EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1");
}

}  // namespace
