// Alt and a letter at the listing's prompt. A terminal sends Alt-x as Esc
// and x together: one key, which the keyboard line refuses with the bell,
// so the name typed around it stays whole. Piped input has no Alt: an Esc
// byte there is Esc, which erases what was typed before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/pty_run.h"
#include "tests/quivsort_runner.h"
#include "tests/test_files.h"

namespace quiv::testing {
namespace {

const std::string kListing = "\u2591-\u2591";
const std::string kTyped = "lis\x1bxt.txt\r";

std::string ListableCatalogue() {
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 0; i < 12; ++i) records.push_back(DataRecord("NAME" + std::to_string(i), "", "5"));
  return CatalogueBytes(records);
}

std::size_t Bells(const std::string& output) {
  return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\x07'));
}

TEST(AltKeyTest, AltAndALetterOnATerminalRingsAndLeavesTheNameWhole) {
  ScratchDir dir;
  WriteFile(dir / "cat.dat", ListableCatalogue());
  PtyRun run(QUIV_PROGRAM, {"cat.dat", kListing}, dir.path(), PtyRun::Options{});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForOutput("disk index to:")) << run.output();
  const std::size_t bells_before = Bells(run.output());
  run.Type(kTyped);  // in one write: the Esc and the x arrive together
  EXPECT_EQ(run.Wait(), 0) << run.Errors();
  EXPECT_EQ(Bells(run.output()) - bells_before, 1u);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"cat.dat", "list.txt"}));
  const std::string listing = ReadFile(dir / "list.txt");
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 12);
}

TEST(AltKeyTest, APipedEscIsEscEvenBeforeALetter) {
  ScratchDir dir;
  WriteFile(dir / "cat.dat", ListableCatalogue());
  const RunResult run = RunQuivsort({"cat.dat", kListing}, dir.path(), kTyped);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"cat.dat", "xt.txt"}));
}

}  // namespace
}  // namespace quiv::testing
