// A run of the built program in a directory, with arguments and piped
// standard input, its output and exit status captured.
#ifndef QUIVSORT_TESTS_QUIVSORT_RUNNER_H_
#define QUIVSORT_TESTS_QUIVSORT_RUNNER_H_

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "console/write_fully.h"
#include "tests/test_files.h"

namespace quiv::testing {

struct RunResult {
  int exit_code = -1;  // the exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` in `directory`, standard output and
// standard error captured (pipes). Standard input is `input_fd` when it is
// not -1, else a pipe holding `input`.
inline RunResult RunWithInput(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& directory, const std::string& input,
                              int input_fd) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input_fd >= 0 ? input_fd : in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      ::close(fd);
    }
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  std::thread writer([fd = in_pipe[1], input] {
    ::signal(SIGPIPE, SIG_IGN);
    // A program that ends before reading all of it leaves the rest unsent.
    (void)WriteFully(fd, input);
    ::close(fd);
  });
  RunResult result;
  std::thread err_reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(err_pipe[0], buffer, sizeof buffer)) > 0) result.err.append(buffer, n);
  });
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out_pipe[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  err_reader.join();
  writer.join();
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Runs `program` with `arguments` in `directory`, `input` on standard
// input (a pipe), standard output and standard error captured (pipes).
inline RunResult Run(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& directory, const std::string& input = "") {
  return RunWithInput(program, arguments, directory, input, -1);
}

#ifdef QUIV_PROGRAM
inline RunResult RunQuivsort(const std::vector<std::string>& arguments,
                             const std::string& directory, const std::string& input = "") {
  return Run(QUIV_PROGRAM, arguments, directory, input);
}
#endif

}  // namespace quiv::testing

#endif  // QUIVSORT_TESTS_QUIVSORT_RUNNER_H_
