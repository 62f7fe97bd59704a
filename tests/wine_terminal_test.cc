// The Windows program under wine on a real terminal, beside the Linux
// program: each test runs both on the same catalogue, each in a tmux pane of
// its own of 80 x 24, types the same keys into both and compares the panes at
// the same moments, cell for cell (glyph and foreground colour), with the
// cursor, the exit code, the files left and the terminal's settings before
// and after the run.
//
// Wine draws the Windows program's console on the terminal itself, and two
// things of its drawing the program cannot change, so they are not compared:
// - The colours of the console's default attribute, light grey on black,
//   are drawn as the terminal's own default colours: a cell of colour 7 is
//   compared as "light grey or the terminal's default", and no background
//   is compared (the Linux program sets black, wine leaves the default).
// - Blanks carry no colour in wine's drawing, and only glyphs are compared.
// Row 25 is drawn by neither program on 24 rows, which both show alike.
// Ctrl-C reaches the Windows program as wine's console makes it of the
// terminal's interrupt (a control event, which the program takes as the key
// while it reads the console's keys); the pane's shell catches the interrupt
// too, so that it goes on to note the exit code.
//
// The tests run when QUIV_WINDOWS_PROGRAM names the cross-built quivsort.exe
// (the Windows build's tests set it) and are skipped otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/test_files.h"
#include "tests/tmux_session.h"

namespace {

namespace files = quiv::testing;
namespace fs = std::filesystem;
using quiv::terminal_testing::Cell;
using quiv::terminal_testing::Quote;
using quiv::terminal_testing::Scratch;
using quiv::terminal_testing::Tmux;
using quiv::terminal_testing::WaitUntil;
using namespace std::chrono_literals;

// The listing's mode marker "░-░" as typed on a UTF-8 command line.
const std::string kListingArguments = "cat.dat " + Quote("\xE2\x96\x91-\xE2\x96\x91");
const std::string kPrompt = "Enter filename to write disk index to: ?";
// The row of the listing's question (from 0).
constexpr std::size_t kQuestionRow = 5;

// The colour wine draws as the terminal's default: light grey.
constexpr int kDefaultAttributeColour = 7;
// Wine starts a program in a second or two; its drawing comes through tmux
// some time after the Linux program's.
constexpr auto kWineLimit = 15000ms;

// Xterm's Home and End (ESC [ H, ESC [ F): wine's console knows these, not
// the ones tmux types for the keys (ESC [ 1 ~, ESC [ 4 ~); the Linux program
// knows both.
const std::vector<std::string> kHome = {"-H", "1b", "5b", "48"};
const std::vector<std::string> kEnd = {"-H", "1b", "5b", "46"};

// 12 data records with band codes in the first band (1-9), the second
// (10-99) and neither.
std::vector<std::string> BandedRecords() {
  return {files::DataRecord("R01", "", "7"),   files::DataRecord("R02", "", "25"),
          files::DataRecord("R03", "", "0"),   files::DataRecord("R04", "", "3"),
          files::DataRecord("R05", "", "40"),  files::DataRecord("R06", "", "ABC"),
          files::DataRecord("R07", "", "10"),  files::DataRecord("R08", "", "1"),
          files::DataRecord("R09", "", "150"), files::DataRecord("R10", "", "9"),
          files::DataRecord("R11", "", "33"),  files::DataRecord("R12", "", "5")};
}

// One program's run: a scratch directory with the catalogue, and its pane.
struct ProgramRun {
  Scratch scratch;
  std::unique_ptr<Tmux> tmux;

  std::string Read(const std::string& name) const {
    return quiv::terminal_testing::ReadFile(scratch / name);
  }
  // The exit status once the program has ended; empty when it has not.
  std::string ExitStatus() const {
    WaitUntil([&] { return Read("rc").find('\n') != std::string::npos; }, kWineLimit);
    std::string status = Read("rc");
    if (!status.empty() && status.back() == '\n') status.pop_back();
    return status;
  }
  std::set<std::string> FilesLeft() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
  std::string Cursor() const { return tmux->Format("#{cursor_x},#{cursor_y}"); }
  std::string Row(std::size_t row) const {
    const std::vector<std::string> lines = tmux->CaptureLines();
    return row < lines.size() ? lines[row] : "";
  }
};

// The glyphs of a captured screen that are no blank, each with its place and
// colour, wine's default colours as light grey.
struct Glyph {
  std::size_t row, column;
  std::string glyph;
  int colour;
  bool operator==(const Glyph&) const = default;
};

std::vector<Glyph> Glyphs(const Tmux& tmux) {
  std::vector<Glyph> glyphs;
  const std::vector<std::vector<Cell>> cells = tmux.CaptureCells();
  for (std::size_t r = 0; r < cells.size(); ++r) {
    for (std::size_t c = 0; c < cells[r].size(); ++c) {
      const Cell& cell = cells[r][c];
      if (cell.glyph == " ") continue;
      glyphs.push_back({r, c, cell.glyph, cell.colour < 0 ? kDefaultAttributeColour : cell.colour});
    }
  }
  return glyphs;
}

void PrintTo(const Glyph& glyph, std::ostream* out) {
  *out << "row " << glyph.row + 1 << " column " << glyph.column + 1 << " '" << glyph.glyph
       << "' colour " << glyph.colour;
}

class WineTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("QUIV_WINDOWS_PROGRAM");
    if (program == nullptr || *program == '\0' || !fs::exists(program))
      GTEST_SKIP() << "QUIV_WINDOWS_PROGRAM names no Windows program: run by the Windows build";
    windows_program_ = program;
  }

  // Starts both programs on catalogue `name` of `records` with `arguments`
  // (shell words), each after the shell words `before` (a pipe into it, say).
  // The pane's shell notes the terminal's settings before and after the run
  // and the exit status, then stays, silent.
  void Start(const std::string& name, const std::vector<std::string>& records,
             const std::string& arguments, const std::string& before = "") {
    std::vector<std::string> slots = records;
    slots.insert(slots.begin(), files::MarkedHeader());
    const std::string wine_run = std::string(QUIV_SOURCE_DIR) + "/tools/wine_run.sh";
    const std::pair<ProgramRun*, std::string> runs[] = {
        {&linux_, Quote(QUIV_PROGRAM)},
        {&windows_, "bash " + Quote(wine_run) + " " + Quote(windows_program_)}};
    for (const auto& [run, program] : runs) {
      files::WriteFile((run->scratch / name).string(), files::CatalogueBytes(slots));
      run->tmux =
          std::make_unique<Tmux>(80, 24,
                                 "trap true INT; cd " + Quote(run->scratch.path().string()) +
                                     " && stty -g > before; " + before + program + " " + arguments +
                                     "; echo $? > rc; stty -g > after; exec sleep 60");
    }
  }

  // Types the same keys into both panes.
  void Type(const std::vector<std::string>& keys) const {
    linux_.tmux->SendKeys(keys);
    windows_.tmux->SendKeys(keys);
  }

  // Waits until both panes show `text` in `row` (from 0) and the cursors stand
  // alike; returns whether they did.
  bool BothShowInRow(std::size_t row, const std::string& text) const {
    return WaitUntil(
        [&] {
          return linux_.Row(row) == text && windows_.Row(row) == text &&
                 linux_.Cursor() == windows_.Cursor();
        },
        kWineLimit);
  }

  // Both panes alike: the same text in every row, the same glyphs in the same
  // colours, the cursor in the same place.
  void ExpectSameScreens() const {
    WaitUntil([&] { return windows_.tmux->CaptureLines() == linux_.tmux->CaptureLines(); },
              kWineLimit);
    const std::vector<std::string> lines = linux_.tmux->CaptureLines();
    ASSERT_GE(lines.size(), kQuestionRow) << linux_.tmux->Capture();
    EXPECT_EQ(windows_.tmux->CaptureLines(), lines) << windows_.tmux->Capture();
    const std::vector<Glyph> expected = Glyphs(*linux_.tmux), shown = Glyphs(*windows_.tmux);
    EXPECT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < std::min(shown.size(), expected.size()); ++i) {
      ASSERT_EQ(shown[i], expected[i]) << "the first glyph that differs";
    }
    EXPECT_EQ(windows_.Cursor(), linux_.Cursor());
  }

  // Both programs ended with `status`, leaving the terminal's settings as
  // they found them and the same `left` files with the same bytes.
  void ExpectSameEnds(const std::string& status, const std::set<std::string>& left) const {
    ASSERT_EQ(linux_.ExitStatus(), status) << linux_.tmux->Capture();
    ASSERT_EQ(windows_.ExitStatus(), status) << windows_.tmux->Capture();
    for (const ProgramRun* run : {&linux_, &windows_}) {
      ASSERT_TRUE(WaitUntil([&] { return !run->Read("after").empty(); }));
      EXPECT_EQ(run->Read("after"), run->Read("before"));
    }
    std::set<std::string> with_notes = left;
    with_notes.insert({"rc", "before", "after"});
    EXPECT_EQ(linux_.FilesLeft(), with_notes);
    EXPECT_EQ(windows_.FilesLeft(), with_notes);
    for (const std::string& name : left) EXPECT_EQ(windows_.Read(name), linux_.Read(name)) << name;
  }

  std::string windows_program_;
  ProgramRun linux_;
  ProgramRun windows_;
};

TEST_F(WineTerminalTest, SortRunDrawsTheSameFinalScreen) {
  std::vector<std::string> records;
  for (int i = 0; i < 30; ++i)
    records.push_back(files::DataRecord("ITEM" + std::to_string(i * 7 % 30 + 10)));
  Start("volmark.dat", records, "volmark.dat");
  ExpectSameEnds("0", {"volmark.dat", "volmark.bak"});
  ExpectSameScreens();
}

// The question, its line edited with the keyboard line's keys, and the
// listing written on Enter.
TEST_F(WineTerminalTest, ListingQuestionTakesTheKeyboardLinesKeys) {
  Start("cat.dat", BandedRecords(), kListingArguments);
  ASSERT_TRUE(BothShowInRow(kQuestionRow, kPrompt)) << windows_.tmux->Capture();
  ExpectSameScreens();

  // Each step's keys, and the question's row once both have taken them.
  const struct {
    std::vector<std::vector<std::string>> keys;
    std::string shown;
  } steps[] = {
      {{{"-l", "abc"}}, kPrompt + " abc"},
      {{{"Escape"}}, kPrompt},  // Esc erases the line
      {{{"-l", "ist.txx"}, {"BSpace"}}, kPrompt + " ist.tx"},
      {{kHome, {"IC"}, {"-l", "l"}}, kPrompt + " list.tx"},  // inserted at the start
      {{kEnd, {"-l", "t"}}, kPrompt + " list.txt"},
      {{{"Left"}, {"Left"}, {"-l", "X"}, {"Right"}}, kPrompt + " list.tXt"},  // overwritten
      {{{"Left"}, {"Left"}, {"BSpace"}, {"-l", "x"}}, kPrompt + " list.xt"},
  };
  for (const auto& step : steps) {
    for (const std::vector<std::string>& keys : step.keys) Type(keys);
    ASSERT_TRUE(BothShowInRow(kQuestionRow, step.shown))
        << "linux: " << linux_.Row(kQuestionRow) << "\nwindows: " << windows_.Row(kQuestionRow);
  }
  ExpectSameScreens();

  Type({"Escape"});
  ASSERT_TRUE(BothShowInRow(kQuestionRow, kPrompt));
  Type({"-l", "list.txt"});
  Type({"Enter"});
  ExpectSameEnds("0", {"cat.dat", "list.txt"});
  EXPECT_FALSE(linux_.Read("list.txt").empty());
  ExpectSameScreens();
}

// The name, Enter and Esc in one write: the Esc waits when the listing
// looks for it before its first record, so the listing stays empty.
TEST_F(WineTerminalTest, EscRightAfterTheAnswerEndsTheListing) {
  Start("cat.dat", BandedRecords(), kListingArguments);
  ASSERT_TRUE(BothShowInRow(kQuestionRow, kPrompt)) << windows_.tmux->Capture();
  Type({"list.txt", "Enter", "Escape"});
  ExpectSameEnds("0", {"cat.dat", "list.txt"});
  EXPECT_EQ(windows_.Read("list.txt"), "");
  ExpectSameScreens();
}

// Ctrl-C breaks off the question: "*Break*", exit code 130, no listing.
TEST_F(WineTerminalTest, CtrlCBreaksOffTheQuestion) {
  Start("cat.dat", BandedRecords(), kListingArguments);
  ASSERT_TRUE(BothShowInRow(kQuestionRow, kPrompt)) << windows_.tmux->Capture();
  Type({"-l", "li"});
  ASSERT_TRUE(BothShowInRow(kQuestionRow, kPrompt + " li"));
  Type({"C-c"});
  ExpectSameEnds("130", {"cat.dat"});
  EXPECT_EQ(linux_.Row(kQuestionRow + 1), "*Break*");
  ExpectSameScreens();
}

// With the keys from a pipe the terminal's Ctrl-C is an ending signal for
// the Linux program and a control event for the Windows one: both end the
// run with the code a shell knows for it, 130, leave nothing new and the
// cursor on the line below the screen. The screens are not compared: the
// terminal echoes the ^C for the Linux program only, which it holds not
// raw.
TEST_F(WineTerminalTest, CtrlCWithPipedKeysEndsTheRunWith130) {
  // The pipe's writer is left in the background, ignoring the interrupt, so
  // that the pipe's end cannot reach the question before the interrupt does,
  // and the shell waits for the program alone; it goes with the pane.
  Start("cat.dat", BandedRecords(), kListingArguments, "(trap '' INT; sleep 30 &) | ");
  ASSERT_TRUE(WaitUntil(
      [&] { return linux_.Row(kQuestionRow) == kPrompt && windows_.Row(kQuestionRow) == kPrompt; },
      kWineLimit))
      << windows_.tmux->Capture();
  Type({"C-c"});
  ExpectSameEnds("130", {"cat.dat"});
  EXPECT_TRUE(WaitUntil([&] { return windows_.Cursor() == linux_.Cursor(); }, kWineLimit))
      << "linux " << linux_.Cursor() << ", windows " << windows_.Cursor();
  EXPECT_EQ(linux_.Cursor(), "0,17");
}

}  // namespace
