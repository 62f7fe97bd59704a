// Programs on a real terminal for end-to-end tests: a tmux server of the
// test's own (its own socket, no configuration file) with one pane of a
// chosen size, keys typed with send-keys, the screen read back with
// capture-pane, as text or cell by cell with each cell's foreground colour.
// Also the small process and file helpers such tests need: running a command,
// shell quoting, bounded polling and a scratch directory.
#ifndef QUIVSORT_TESTS_TMUX_SESSION_H_
#define QUIVSORT_TESTS_TMUX_SESSION_H_

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quiv::terminal_testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs `argv` with standard input from /dev/null; returns its standard output
// when `capture` (empty when it failed). A command that leaves a server
// behind (tmux new-session) must not capture: the server would hold the
// pipe open.
inline std::string Run(const std::vector<std::string>& argv, bool capture = true) {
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

// `text` as one word of a /bin/sh command line.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

// The whole file; empty when it is missing.
inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `text` split at line feeds, without them.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Polls `done` until it holds or `limit` has passed; returns whether it held.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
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
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// One cell of a captured screen: its glyph (UTF-8) and foreground colour, by
// the number of the 16 standard text colours (-1: the terminal's default).
struct Cell {
  std::string glyph;
  int colour = -1;
};

// The rows of `capture` (capture-pane -p -e output) as cells: the SGR
// sequences set the foreground of the glyphs after them, carried from row to
// row. Rows end at their last captured cell (capture-pane drops trailing
// blanks).
inline std::vector<std::vector<Cell>> ParseCells(const std::string& capture) {
  // The standard colour number of ANSI colour n (0 black, 1 red, ... 7 white).
  static constexpr int kFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::vector<std::vector<Cell>> rows(1);
  int colour = -1;
  for (std::size_t at = 0; at < capture.size();) {
    const unsigned char byte = static_cast<unsigned char>(capture[at]);
    if (byte == '\n') {
      rows.emplace_back();
      ++at;
    } else if (byte == 0x1B && at + 1 < capture.size() && capture[at + 1] == '[') {
      std::size_t end = at + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      if (end < capture.size() && capture[end] == 'm') {
        std::vector<int> codes;
        std::stringstream parameters(capture.substr(at + 2, end - at - 2));
        for (std::string code; std::getline(parameters, code, ';');)
          codes.push_back(code.empty() ? 0 : std::atoi(code.c_str()));
        if (codes.empty()) codes.push_back(0);
        for (std::size_t i = 0; i < codes.size(); ++i) {
          const int code = codes[i];
          if (code == 0 || code == 39) {
            colour = -1;
          } else if (code >= 30 && code <= 37) {
            colour = kFromAnsi[code - 30];
          } else if (code >= 90 && code <= 97) {
            colour = 8 + kFromAnsi[code - 90];
          } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
            const int n = codes[i + 2];
            if (code == 38) colour = n < 8 ? kFromAnsi[n] : n < 16 ? 8 + kFromAnsi[n - 8] : 100 + n;
            i += 2;
          } else if ((code == 38 || code == 48) && i + 4 < codes.size() && codes[i + 1] == 2) {
            if (code == 38) colour = 1000;  // a direct colour: none of the sixteen
            i += 4;
          }
        }
      }
      at = end + 1;
    } else {
      std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      rows.back().push_back(Cell{capture.substr(at, length), colour});
      at += length;
    }
  }
  if (rows.back().empty()) rows.pop_back();  // after the last line feed
  return rows;
}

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
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  std::string Capture(bool colours = false) const {
    std::vector<std::string> args = {"tmux", "-L", name_, "capture-pane", "-p"};
    if (colours) args.push_back("-e");
    return Run(args);
  }
  std::vector<std::string> CaptureLines() const { return Lines(Capture()); }
  std::vector<std::vector<Cell>> CaptureCells() const { return ParseCells(Capture(true)); }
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

}  // namespace quiv::terminal_testing

#endif  // QUIVSORT_TESTS_TMUX_SESSION_H_
