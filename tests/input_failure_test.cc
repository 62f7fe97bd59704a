// Standard input that fails while the listing asks for its file name: a
// descriptor that cannot be read, and a terminal that hangs up after half a
// name was typed. The verdict is on the files (the catalogue unchanged, no
// listing file made, the half-typed name least of all) and the exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/pty_run.h"
#include "tests/quivsort_runner.h"
#include "tests/test_files.h"

namespace quiv::testing {
namespace {

const std::string kListing = "\u2591-\u2591";

// 12 data records with band codes in band 1, so that a listing would write
// every one of them.
std::string ListableCatalogue() {
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 0; i < 12; ++i) records.push_back(DataRecord("NAME" + std::to_string(i), "", "5"));
  return CatalogueBytes(records);
}

// Standard input open but unreadable: a directory (EISDIR) and a descriptor
// open for writing only (EBADF). The prompt's read fails: a run-time error,
// reported on standard error, exit code 1, and no file is made.
TEST(InputFailureTest, UnreadableStandardInputAtThePromptIsAnError) {
  struct Case {
    const char* what;
    const char* path;
    int flags;
  };
  for (const Case& c : {Case{"a directory", "/", O_RDONLY | O_DIRECTORY},
                        Case{"a write-only descriptor", "/dev/null", O_WRONLY}}) {
    ScratchDir dir;
    const std::string catalogue = ListableCatalogue();
    WriteFile(dir / "cat.dat", catalogue);
    const int input = ::open(c.path, c.flags);
    ASSERT_GE(input, 0) << c.what;
    const RunResult run = RunWithInput(QUIV_PROGRAM, {"cat.dat", kListing}, dir.path(), "", input);
    ::close(input);
    EXPECT_EQ(run.exit_code, 1) << c.what << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find("quivsort: standard input: cannot read it"), std::string::npos)
        << c.what << run.err;
    EXPECT_NE(run.out.find("could not function"), std::string::npos) << c.what << run.out;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"cat.dat"}) << c.what;
    EXPECT_EQ(ReadFile(dir / "cat.dat"), catalogue) << c.what;
  }
}

// The end of piped input stays Enter: a name without a line end is taken,
// and no input at all is an empty answer, which names no file (a run-time
// error of its own, not a read failure).
TEST(InputFailureTest, EndOfPipedInputIsStillEnter) {
  ScratchDir dir;
  WriteFile(dir / "cat.dat", ListableCatalogue());
  const RunResult named = RunQuivsort({"cat.dat", kListing}, dir.path(), "list.txt");
  EXPECT_EQ(named.exit_code, 0) << named.out << named.err;
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"cat.dat", "list.txt"}));

  ScratchDir empty_dir;
  WriteFile(empty_dir / "cat.dat", ListableCatalogue());
  const RunResult empty = RunQuivsort({"cat.dat", kListing}, empty_dir.path(), "");
  EXPECT_EQ(empty.exit_code, 1) << empty.out << empty.err;
  EXPECT_EQ(empty.err,
            "quivsort: no listing file was named: the answer was empty, so nothing was written\n");
  EXPECT_EQ(Names(empty_dir.path()), std::vector<std::string>{"cat.dat"});
}

// The terminal hangs up while half a name stands on the prompt's line. On a
// terminal that is not the controlling one the read sees the hang-up: a
// run-time error, exit code 1. On the controlling terminal the hang-up also
// sends SIGHUP, which may end the program first (by that signal). Either
// way the half-typed name never becomes a file.
TEST(InputFailureTest, HangUpAtThePromptTakesNoHalfTypedName) {
  for (const bool controlling : {false, true}) {
    ScratchDir dir;
    const std::string catalogue = ListableCatalogue();
    WriteFile(dir / "cat.dat", catalogue);
    PtyRun run(QUIV_PROGRAM, {"cat.dat", kListing}, dir.path(),
               PtyRun::Options{.controlling = controlling});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.WaitForOutput("disk index to:")) << run.output();
    // The echo comes glyph by glyph between cursor moves; a lower-case q
    // shows nowhere else on this screen.
    run.Type("halfq");
    ASSERT_TRUE(run.WaitForOutput("q")) << run.output();
    run.HangUp();
    const int exit_code = run.Wait();
    const std::string errors = run.Errors();
    if (controlling) {
      EXPECT_TRUE(exit_code == 1 || exit_code == 128 + SIGHUP) << exit_code << errors;
    } else {
      EXPECT_EQ(exit_code, 1) << errors;
      EXPECT_NE(errors.find("hung up"), std::string::npos) << errors;
    }
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"cat.dat"}) << controlling;
    EXPECT_EQ(ReadFile(dir / "cat.dat"), catalogue);
  }
}

}  // namespace
}  // namespace quiv::testing
