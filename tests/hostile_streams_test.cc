// The built program with its standard streams in the states a careless or
// hostile caller can leave them: descriptors 0, 1 and 2 closed at start
// (alone and all three), standard output on /dev/full or on a pipe whose
// reader is gone. The verdict is on the files' bytes and the exit code: the
// catalogue is its original bytes or the complete sorted result, a listing
// that exit code 0 reports is complete, no line of the program lands in a
// file of the run, and a screen that could not be written is exit code 1 with
// the cause on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "console/write_fully.h"
#include "tests/quivsort_runner.h"
#include "tests/test_files.h"

namespace quiv::testing {
namespace {

const std::string kMarker = "\u2591-\u2591";

// 30 data records in no order, one marked deleted.
std::string Original() { return MixedCatalogue(30, 30, 30, "12"); }

// The cause of a sort whose screen could not be written: its files are in
// place, and the line says so.
std::string SortedButNoScreen(const std::string& cause) {
  return "quivsort: volmark.dat: the catalogue was sorted and volmark.bak holds it as it was, "
         "but the screen could not be written to standard output: " +
         cause + "\n";
}

// Where a standard stream of the run goes.
enum class Stream {
  kPipe,        // a pipe of the test's: input given, output captured
  kClosed,      // closed when the program starts
  kFull,        // /dev/full
  kBrokenPipe,  // a pipe whose reading end is closed before the program starts
};

struct Streams {
  Stream in = Stream::kPipe;
  Stream out = Stream::kPipe;
  Stream err = Stream::kPipe;
};

// Runs the program in `directory` with its streams set up as `streams`.
RunResult RunWith(const std::vector<std::string>& arguments, const std::string& directory,
                  const std::string& input, Streams streams) {
  // The test survives a program that does not read its input; the program
  // itself starts with SIGPIPE at its default action.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  if (streams.out == Stream::kBrokenPipe) ::close(out[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    auto place = [](Stream stream, int fd, int pipe_end) {
      if (stream == Stream::kPipe || stream == Stream::kBrokenPipe) {
        ::dup2(pipe_end, fd);
      } else if (stream == Stream::kFull) {
        const int full = ::open("/dev/full", O_RDWR);
        ::dup2(full, fd);
        ::close(full);
      }
    };
    place(streams.in, 0, in[0]);
    place(streams.out, 1, out[1]);
    place(streams.err, 2, err[1]);
    for (int fd = 3; fd < 64; ++fd) ::close(fd);
    for (int fd : {0, 1, 2}) {
      const Stream stream = fd == 0 ? streams.in : fd == 1 ? streams.out : streams.err;
      if (stream == Stream::kClosed) ::close(fd);
    }
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv = {const_cast<char*>(QUIV_PROGRAM)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(QUIV_PROGRAM, argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  std::thread writer([fd = in[1], input] {
    (void)WriteFully(fd, input);  // what the program does not read stays unsent
    ::close(fd);
  });
  RunResult result;
  auto drain = [](int fd, std::string& into) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) into.append(buffer, n);
    ::close(fd);
  };
  std::thread err_reader([&] { drain(err[0], result.err); });
  if (streams.out != Stream::kBrokenPipe) drain(out[0], result.out);
  err_reader.join();
  writer.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

class HostileStreamsTest : public ::testing::Test {
 protected:
  // The sorted catalogue and the listing from clean runs with ordinary
  // streams.
  static void SetUpTestSuite() {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", Original());
    const RunResult sort = RunQuivsort({"volmark.dat"}, dir.path());
    ASSERT_EQ(sort.exit_code, 0) << sort.out << sort.err;
    sorted_ = new std::string(ReadFile(dir / "volmark.dat"));
    WriteFile(dir / "volmark.dat", Original());
    const RunResult listing = RunQuivsort({"volmark.dat", kMarker}, dir.path(), "list.txt\n");
    ASSERT_EQ(listing.exit_code, 0) << listing.out << listing.err;
    listing_ = new std::string(ReadFile(dir / "list.txt"));
    ASSERT_NE(*sorted_, Original());
    ASSERT_FALSE(listing_->empty());
  }
  static void TearDownTestSuite() {
    delete sorted_;
    delete listing_;
  }

  // A sort run with `streams`: the catalogue sorted and the backup the
  // original, both whole, nothing else left; returns the run.
  RunResult SortWith(Streams streams, const std::string& what) {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", Original());
    const RunResult run = RunWith({"volmark.dat"}, dir.path(), "", streams);
    EXPECT_EQ(ReadFile(dir / "volmark.dat"), *sorted_) << what;
    EXPECT_EQ(ReadFile(dir / "volmark.bak"), Original()) << what;
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"volmark.bak", "volmark.dat"})) << what;
    return run;
  }

  // A listing run with `streams` and `input`: the catalogue untouched; with
  // exit code 0 the listing is whole; returns the run and the listing.
  RunResult ListWith(Streams streams, const std::string& input, const std::string& what,
                     std::string* listing = nullptr) {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", Original());
    const RunResult run = RunWith({"volmark.dat", kMarker}, dir.path(), input, streams);
    EXPECT_EQ(ReadFile(dir / "volmark.dat"), Original()) << what;
    if (listing != nullptr) *listing = ReadFile(dir / "list.txt");
    if (run.exit_code == 0) {
      EXPECT_EQ(ReadFile(dir / "list.txt"), *listing_) << what;
    }
    return run;
  }

  static std::string* sorted_;
  static std::string* listing_;
};

std::string* HostileStreamsTest::sorted_ = nullptr;
std::string* HostileStreamsTest::listing_ = nullptr;

// With a descriptor closed, the catalogue would be opened as that
// descriptor and take the screen or the error line. Closed standard input
// reads as an empty input; closed standard output is a screen that cannot be
// shown (exit code 1, after the complete run); closed standard error loses
// only the error line.
TEST_F(HostileStreamsTest, ClosedStandardDescriptorsReachNoFileOfTheRun) {
  struct Case {
    const char* what;
    Streams streams;
    int sort_exit;
  };
  const Case cases[] = {
      {"stdin closed", {Stream::kClosed, Stream::kPipe, Stream::kPipe}, 0},
      {"stdout closed", {Stream::kPipe, Stream::kClosed, Stream::kPipe}, 1},
      {"stderr closed", {Stream::kPipe, Stream::kPipe, Stream::kClosed}, 0},
      {"all three closed", {Stream::kClosed, Stream::kClosed, Stream::kClosed}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult sort = SortWith(c.streams, c.what);
    EXPECT_EQ(sort.exit_code, c.sort_exit);
    if (c.streams.err == Stream::kPipe && c.sort_exit == 1) {
      EXPECT_EQ(sort.err, SortedButNoScreen("Bad file descriptor"));
    }

    // An empty listing name (or no input at all) fails the listing run; the
    // error line must not reach the catalogue.
    const RunResult empty = ListWith(c.streams, "\n", c.what);
    EXPECT_EQ(empty.exit_code, 1);
    if (c.streams.in != Stream::kClosed) {
      std::string listing;
      const RunResult named = ListWith(c.streams, "list.txt\n", c.what, &listing);
      EXPECT_EQ(named.exit_code, c.sort_exit);
      EXPECT_EQ(listing, *listing_);
    }
  }
}

// The screen cannot be written: the run still ends with its files whole,
// exit code 1 and the cause on standard error, which for a sort says that
// the catalogue was sorted all the same. So for --help and --version.
TEST_F(HostileStreamsTest, AScreenThatCannotBeWrittenIsAFailure) {
  struct Case {
    const char* what;
    Stream out;
    const char* cause;
  };
  const Case cases[] = {
      {"/dev/full", Stream::kFull, "No space left on device"},
      {"a pipe with no reader", Stream::kBrokenPipe, "Broken pipe"},
  };
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Streams streams{Stream::kPipe, c.out, Stream::kPipe};
    const std::string screen_line =
        std::string("quivsort: standard output: cannot write the screen: ") + c.cause + "\n";

    const RunResult sort = SortWith(streams, c.what);
    EXPECT_EQ(sort.exit_code, 1);
    EXPECT_EQ(sort.err, SortedButNoScreen(c.cause));

    std::string listing;
    const RunResult list = ListWith(streams, "list.txt\n", c.what, &listing);
    EXPECT_EQ(list.exit_code, 1);
    EXPECT_EQ(list.err, screen_line);
    EXPECT_EQ(listing, *listing_);

    // A failed listing run: the handler's line and then the screen's.
    const RunResult failed = ListWith(streams, "\n", c.what);
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_NE(failed.err.find(screen_line), std::string::npos) << failed.err;

    for (const char* option : {"--help", "--version"}) {
      ScratchDir dir;
      const RunResult text = RunWith({option}, dir.path(), "", streams);
      EXPECT_EQ(text.exit_code, 1) << option;
      EXPECT_EQ(text.err.rfind("quivsort: standard output: cannot write the ", 0), 0u)
          << option << ": " << text.err;
      EXPECT_NE(text.err.find(c.cause), std::string::npos) << option << ": " << text.err;
      EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << option;
    }
    runs += 5;
  }
  std::cout << "[ streams  ] " << runs << " runs with the screen unwritable, each exit code 1\n";
}

}  // namespace
}  // namespace quiv::testing
