// Times the listing run of 4500 records on a pseudo-terminal, with its keys
// from the terminal, side by side with the same run whose keys come from a
// pipe (standard output the same kind of terminal in both): the ratio is what
// reading a terminal costs. The rounds interleave the two runs, and the
// figures are medians.
//
//   build/bench/terminal_listing [ROUNDS [PROGRAM]]
//
// PROGRAM defaults to the quivsort beside this bench's folder; the catalogue
// is made by tools/make_sample_catalogue of the same build.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/pty_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 4500;
const std::string kListing = "\u2591-\u2591";
const std::string kPrompt = "disk index to: ";

bool RunTool(const std::vector<std::string>& argv) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One listing run; returns its time in microseconds from start to exit, or
// a negative figure when it did not end with exit code 0.
double ListingRun(const std::string& program, const fs::path& directory, bool keys_piped) {
  int input[2] = {-1, -1};
  if (keys_piped) {
    if (::pipe(input) != 0 || ::write(input[1], "list.txt\n", 9) != 9) return -1;
    ::close(input[1]);
  }
  const auto start = Clock::now();
  quiv::testing::PtyRun run(program, {"cat.dat", kListing}, directory.string(),
                            quiv::testing::PtyRun::Options{.input_fd = input[0]});
  if (keys_piped) {
    ::close(input[0]);
  } else {
    // Typed when asked: keys typed earlier would be taken by the loader's
    // polls.
    if (!run.WaitForOutput(kPrompt)) return -1;
    run.Type("list.txt\r");
  }
  const int exit_code = run.Wait();
  const auto end = Clock::now();
  if (exit_code != 0) return -1;
  return std::chrono::duration<double, std::micro>(end - start).count();
}

double Median(std::vector<double> figures) {
  std::sort(figures.begin(), figures.end());
  const std::size_t n = figures.size();
  return n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 40;
  const fs::path build = fs::canonical(fs::path(argv[0])).parent_path().parent_path();
  const std::string program = argc > 2 ? std::string(argv[2]) : (build / "quivsort").string();
  std::string pattern = (fs::temp_directory_path() / "quivsort-bench.XXXXXX").string();
  if (rounds < 1 || ::mkdtemp(pattern.data()) == nullptr) return 2;
  const fs::path directory = pattern;
  if (!RunTool({(build / "tools" / "make_sample_catalogue").string(),
                (directory / "CAT.DAT").string(), std::to_string(kRecords), "7"})) {
    std::fprintf(stderr, "cannot make the catalogue\n");
    return 2;
  }

  std::vector<double> terminal, piped;
  ListingRun(program, directory, false);  // warm up
  ListingRun(program, directory, true);
  for (int round = 0; round < rounds; ++round) {
    // Alternate which goes first, so that neither always follows the other.
    for (const bool keys_piped : {round % 2 == 0, round % 2 != 0}) {
      const double micros = ListingRun(program, directory, keys_piped);
      if (micros < 0) {
        std::fprintf(stderr, "the listing run failed (keys %s)\n", keys_piped ? "piped" : "typed");
        return 1;
      }
      (keys_piped ? piped : terminal).push_back(micros);
    }
  }
  fs::remove_all(directory);

  const double t = Median(terminal), p = Median(piped);
  std::printf("listing run of %d records on a terminal, %d rounds, medians\n", kRecords, rounds);
  std::printf("  keys from the terminal : %8.0f us\n", t);
  std::printf("  keys from a pipe       : %8.0f us\n", p);
  std::printf("  terminal / pipe        : %8.3f\n", t / p);
  return 0;
}
