// Times whole runs of several commands side by side: in every round each
// command runs once, in turn, on a fresh copy of the same catalogue, so that
// a drift of the machine's speed hits all of them alike. Prints each
// command's median wall time and its ratio to the first command's.
//
//   side_by_side ROUNDS ORIGINAL WORKDIR NAME=COMMAND... [NAME=COMMAND...]
//
// Before every run ORIGINAL is copied to WORKDIR/VOLMARK.DAT (not timed);
// the command runs in WORKDIR with standard input and output on /dev/null.
// A COMMAND is split at blanks; "{}" in it stands for WORKDIR/VOLMARK.DAT.
// A first word "@PATH" makes PATH that command's original instead, and a
// word "<PATH" makes the file PATH its standard input.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string name;
  std::string original;
  std::vector<std::string> words;
  std::string input = "/dev/null";
  std::vector<double> times_ms;
};

bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  return static_cast<bool>(out);
}

// Runs `words` in `directory` with standard input from `input`; returns the
// wall time in milliseconds, or a negative value when it could not run or
// did not exit with 0.
double TimedRun(const std::vector<std::string>& words, const std::string& input,
                const std::string& directory) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    const int in = ::open(input.c_str(), O_RDONLY);
    ::dup2(in, 0);
    ::dup2(null, 1);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: side_by_side ROUNDS ORIGINAL WORKDIR NAME=COMMAND...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const std::string original = argv[2];
  const std::string directory = argv[3];
  const std::string catalogue = directory + "/VOLMARK.DAT";
  std::vector<Command> commands;
  for (int i = 4; i < argc; ++i) {
    const std::string pair = argv[i];
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "not NAME=COMMAND: %s\n", argv[i]);
      return 2;
    }
    Command command;
    command.name = pair.substr(0, equals);
    std::istringstream split(pair.substr(equals + 1));
    command.original = original;
    for (std::string word; split >> word;) {
      if (command.words.empty() && word.size() > 1 && word[0] == '@') {
        command.original = word.substr(1);
        continue;
      }
      if (word.size() > 1 && word[0] == '<') {
        command.input = word.substr(1);
        continue;
      }
      command.words.push_back(word == "{}" ? catalogue : word);
    }
    commands.push_back(command);
  }
  for (int round = -1; round < rounds; ++round) {  // round -1 warms up
    for (Command& command : commands) {
      if (!CopyFile(command.original, catalogue)) return 1;
      ::sync();
      const double ms = TimedRun(command.words, command.input, directory);
      if (ms < 0) {
        std::fprintf(stderr, "%s failed\n", command.name.c_str());
        return 1;
      }
      if (round >= 0) command.times_ms.push_back(ms);
    }
  }
  const double first = Median(commands[0].times_ms);
  for (const Command& command : commands) {
    const double median = Median(command.times_ms);
    std::printf("  %-28s median %8.2f ms   ratio to %s %6.3f\n", command.name.c_str(), median,
                commands[0].name.c_str(), median / first);
  }
  return 0;
}
