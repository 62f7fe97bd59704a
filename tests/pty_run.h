// A run of the built program on a pseudo-terminal of its own: standard
// output (and, unless another descriptor is given, standard input) is the
// terminal, standard error a pipe. The caller types, watches what the
// program writes (the raw stream, escape sequences and all), can hang the
// terminal up by closing its master side, and waits for the exit status.
#ifndef QUIVSORT_TESTS_PTY_RUN_H_
#define QUIVSORT_TESTS_PTY_RUN_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace quiv::testing {

class PtyRun {
 public:
  struct Options {
    // The terminal becomes the program's controlling terminal, so that a
    // hang-up also sends it SIGHUP. Otherwise the program only sees its
    // reads end.
    bool controlling = false;
    // Standard input from this descriptor instead of the terminal (-1).
    int input_fd = -1;
    int columns = 80;
    int rows = 25;
  };

  // Starts `program` with `arguments` in `directory`.
  PtyRun(const std::string& program, const std::vector<std::string>& arguments,
         const std::string& directory, const Options& options) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const winsize size{static_cast<unsigned short>(options.rows),
                       static_cast<unsigned short>(options.columns), 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &size);
    const int terminal = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    int err_pipe[2];
    if (terminal < 0 || ::pipe(err_pipe) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      if (options.controlling) ::ioctl(terminal, TIOCSCTTY, 0);
      ::dup2(options.input_fd >= 0 ? options.input_fd : terminal, 0);
      ::dup2(terminal, 1);
      ::dup2(err_pipe[1], 2);
      ::closefrom(3);
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(terminal);
    ::close(err_pipe[1]);
    err_fd_ = err_pipe[0];
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }

  ~PtyRun() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    HangUp();
    if (err_fd_ >= 0) ::close(err_fd_);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  bool started() const { return pid_ > 0; }

  // Types `bytes` on the terminal.
  void Type(const std::string& bytes) {
    if (master_ >= 0) (void)!::write(master_, bytes.data(), bytes.size());
  }

  // Reads what the program writes until `text` has appeared in it since the
  // last match, or `limit` has passed; returns whether it appeared.
  bool WaitForOutput(const std::string& text,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const std::size_t found = output_.find(text, searched_);
      if (found != std::string::npos) {
        searched_ = found + text.size();
        return true;
      }
      searched_ = output_.size() > text.size() ? output_.size() - text.size() : 0;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadOutput(static_cast<int>(left.count()))) return false;
    }
  }

  // Closes the master side: the terminal hangs up.
  void HangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // Waits for the program to end, reading its output meanwhile; returns the
  // exit status, or 128 + the signal that ended it.
  int Wait() {
    while (status_ < 0 && pid_ > 0) {
      int status = 0;
      const bool reading = master_ >= 0 && !closed_;
      const pid_t done = ::waitpid(pid_, &status, reading ? WNOHANG : 0);
      if (done == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        while (ReadOutput(0)) {
        }
      } else if (done < 0 && errno != EINTR) {
        break;
      } else if (done == 0 && !ReadOutput(10)) {
        // nothing to read (yet): look at the program again
      }
    }
    return status_;
  }

  const std::string& output() const { return output_; }

  // Standard error, once the program has ended.
  std::string Errors() {
    std::string text;
    char buffer[4096];
    for (ssize_t got; err_fd_ >= 0 && (got = ::read(err_fd_, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(got));
    return text;
  }

 private:
  // Reads what has arrived within `timeout_ms`; false when nothing came
  // (or the terminal is gone).
  bool ReadOutput(int timeout_ms) {
    if (master_ < 0 || closed_) return false;
    pollfd readable{master_, POLLIN, 0};
    if (::poll(&readable, 1, timeout_ms) <= 0) return false;
    char buffer[65536];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (got <= 0) {
      closed_ = true;  // EIO: every descriptor of the program's side is closed
      return false;
    }
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int master_ = -1;
  int err_fd_ = -1;
  bool closed_ = false;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
  std::size_t searched_ = 0;
};

}  // namespace quiv::testing

#endif  // QUIVSORT_TESTS_PTY_RUN_H_
