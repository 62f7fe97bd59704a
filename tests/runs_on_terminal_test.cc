// The two jobs on a real terminal: each test runs the program in a tmux pane
// of its own (80 x 25 unless said otherwise), types with send-keys and reads
// the final screen back cell by cell, text and foreground colours, with the
// cursor on a fresh line below it.
#include <gtest/gtest.h>

#include <cstdio>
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
const std::string kModeMarker = "\xE2\x96\x91-\xE2\x96\x91";

// One row of an expected screen: its text as capture-pane shows it (trailing
// blanks dropped), and one letter per cell for the foreground colour, the
// colour's number in hexadecimal. Only non-blank cells are held to their
// letter: a blank shows no foreground.
struct Row {
  std::string text;
  std::string colours;
};
using Screen = std::vector<Row>;

// clang-format off
// The final screen of a RAM sort run of VOLMARK.DAT with 30 data records of
// 78 characters (31 slots: 32 records estimated), none deleted.
const Screen kSortScreen = {
    {"QUIV 7.5e Sorting module",
     "aaaaaaaaaaaaaaaaaaaaaaaa"},
    {"Processing: VOLMARK.DAT",
     "aaaaaaaaaaaaaaaaaaaaaaa"},
    {"", ""},
    {"", ""},
    {"Loading Approx. 32  Records...            ■■■■■■■■■■   Sorting in RAM...",
     "ffffffffffffffffffffffffffffff            eeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"", ""},
    {"Copying VOLMARK.DAT to VOLMARK.BAK (for restoration if needed...)",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"        1 file(s) copied",
     "eeeeeeeeeeeeeeeeeeeeeeee"},
    {"Now re-writing sorted file...             ■■■■■■■■■■",
     "fffffffffffffffffffffffffffff             eeeeeeeeee"},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
};

// The final screen of a listing of CAT.DAT with 12 data records, answered
// list.txt: row 10 holds the last record listed (40 characters) over the
// tail of the one before it.
const Screen kListingScreen = {
    {"QUIV 7.5e Sorting module",
     "aaaaaaaaaaaaaaaaaaaaaaaa"},
    {"Processing: CAT.DAT     ░-░",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    {"", ""},
    {"", ""},
    {"Loading Approx. 14  Records...            ■■■■■■■■■■   Sorting in RAM...",
     "ffffffffffffffffffffffffffffff            eeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"Enter filename to write disk index to: ? list.txt",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"", ""},
    {"", ""},
    {"══════════════════════════════════════════════════════════════════════════════",
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
    {"R05                    40 ..............~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
     "777777777777777777777777777777777777777777777777777777777777777777777777777777"},
    {"══════════════════════════════════════════════════════════════════════════════",
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
    {"", ""},
    {"QUIVSORT is in Disk Sort mode. This operation",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"could take several minutes...you may press ESC",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"to abort this operation at any time. You will be",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"prompted for the filename that will contain the",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {" sorted records.",
     "eeeeeeeeeeeeeeee"},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
};

// The listing of the same catalogue ended by an Esc typed before the program
// started: the loader sees it after the first record, before any meter
// update and before the prompt.
const Screen kEndedWhileLoadingScreen = {
    {"QUIV 7.5e Sorting module",
     "aaaaaaaaaaaaaaaaaaaaaaaa"},
    {"Processing: CAT.DAT     ░-░",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    {"", ""},
    {"", ""},
    {"Loading Approx. 14  Records...            ∙∙∙∙∙∙∙∙∙∙",
     "ffffffffffffffffffffffffffffff            ffffffffff"},
    {"", ""},
    {"", ""},
    {"", ""},
    {"══════════════════════════════════════════════════════════════════════════════",
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
    {"", ""},
    {"══════════════════════════════════════════════════════════════════════════════",
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
    {"", ""},
    {"QUIVSORT is in Disk Sort mode. This operation",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"could take several minutes...you may press ESC",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"to abort this operation at any time. You will be",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"prompted for the filename that will contain the",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {" sorted records.",
     "eeeeeeeeeeeeeeee"},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
};

// A listing of a catalogue whose record 2 begins with a blank: no entry, no
// sorting line, so the prompt starts right of the meter and wraps onto row 6.
const Screen kNoEntryScreen = {
    {"QUIV 7.5e Sorting module",
     "aaaaaaaaaaaaaaaaaaaaaaaa"},
    {"Processing: CAT.DAT     ░-░",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    {"", ""},
    {"", ""},
    {"Loading Approx. 11  Records...            ■■■■■■■■■■Enter filename to write disk",
     "ffffffffffffffffffffffffffffff            eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {" index to: ? list.txt",
     "eeeeeeeeeeeeeeeeeeeee"},
    {"", ""},
    {"", ""},
    {"══════════════════════════════════════════════════════════════════════════════",
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
    {"", ""},
    {"══════════════════════════════════════════════════════════════════════════════",
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
    {"", ""},
    {"QUIVSORT is in Disk Sort mode. This operation",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"could take several minutes...you may press ESC",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"to abort this operation at any time. You will be",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {"prompted for the filename that will contain the",
     "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {" sorted records.",
     "eeeeeeeeeeeeeeee"},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
};
// clang-format on

int ColourOfLetter(char letter) {
  if (letter >= '0' && letter <= '9') return letter - '0';
  if (letter >= 'a' && letter <= 'f') return letter - 'a' + 10;
  return -2;  // no colour expected
}

char LetterOfColour(int colour) {
  return colour >= 0 && colour < 16 ? "0123456789abcdef"[colour] : '?';
}

std::vector<std::string> Texts(const Screen& screen) {
  std::vector<std::string> texts;
  for (const Row& row : screen) texts.push_back(row.text);
  return texts;
}

// Waits until the pane shows the texts of `screen` (the program's last output
// may still be on its way through tmux), then checks every row's text, the
// colour of every non-blank cell, and the cursor at the start of the row
// below the last one that shows anything, where the shell's prompt covers
// nothing.
void ExpectScreen(const Tmux& tmux, const Screen& screen) {
  WaitUntil([&] { return tmux.CaptureLines() == Texts(screen); }, 3000ms);
  const std::vector<std::string> lines = tmux.CaptureLines();
  ASSERT_EQ(lines.size(), screen.size()) << tmux.Capture();
  for (std::size_t r = 0; r < screen.size(); ++r)
    EXPECT_EQ(lines[r], screen[r].text) << "row " << r + 1;

  const std::vector<std::vector<Cell>> cells = tmux.CaptureCells();
  ASSERT_GE(cells.size(), screen.size());
  for (std::size_t r = 0; r < screen.size(); ++r) {
    // The colours shown, in the letters of the expected row; a blank cell
    // takes the expected letter, as it is not checked.
    std::string expected = screen[r].colours;
    expected.resize(cells[r].size(), ' ');
    std::string shown;
    for (std::size_t c = 0; c < cells[r].size(); ++c) {
      const Cell& cell = cells[r][c];
      shown += cell.glyph == " " ? expected[c] : LetterOfColour(cell.colour);
      if (cell.glyph != " ") {
        EXPECT_NE(ColourOfLetter(expected[c]), -2) << "row " << r + 1 << " column " << c + 1;
      }
    }
    EXPECT_EQ(shown, expected) << "colours of row " << r + 1;
  }
  std::size_t below = screen.size();
  while (below > 0 && screen[below - 1].text.empty()) --below;
  EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "0," + std::to_string(below));
}

class RunsOnTerminalTest : public ::testing::Test {
 protected:
  // Writes the catalogue file `name`: a marked header, then `records`.
  void WriteCatalogue(const std::string& name, std::vector<std::string> records) {
    records.insert(records.begin(), files::MarkedHeader());
    files::WriteFile((scratch_ / name).string(), files::CatalogueBytes(records));
  }

  // Runs the program with `arguments` (shell words) in the scratch directory
  // in a pane of `columns` x `rows`, after the shell command `before`. The
  // pane's shell then writes the exit status to the file rc and stays,
  // silent, so that the program's last screen and cursor stay as they are.
  void Start(const std::string& arguments, int columns = 80, int rows = 25,
             const std::string& before = "") {
    tmux_ = std::make_unique<Tmux>(columns, rows,
                                   "cd " + Quote(scratch_.path().string()) + " && " + before +
                                       Quote(QUIV_PROGRAM) + " " + arguments +
                                       "; echo $? > rc; exec sleep 60");
  }

  // The program's exit status once it has ended; empty when it has not ended
  // within a few seconds.
  std::string ExitStatus() const {
    const fs::path rc = scratch_ / "rc";
    WaitUntil([&] { return quiv::terminal_testing::ReadFile(rc).find('\n') != std::string::npos; });
    std::string status = quiv::terminal_testing::ReadFile(rc);
    if (!status.empty() && status.back() == '\n') status.pop_back();
    return status;
  }

  std::string Read(const std::string& name) const {
    return quiv::terminal_testing::ReadFile(scratch_ / name);
  }

  std::set<std::string> FilesLeft() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  Scratch scratch_;
  std::unique_ptr<Tmux> tmux_;
};

// 30 data records of 78 characters, out of order.
std::vector<std::string> ThirtyRecords() {
  std::vector<std::string> records;
  for (int i = 0; i < 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "ITEM%02d", i * 7 % 30);
    records.push_back(files::DataRecord(name, "1"));
  }
  return records;
}

TEST_F(RunsOnTerminalTest, SortRunLeavesItsFinalScreenCellForCell) {
  WriteCatalogue("volmark.dat", ThirtyRecords());
  Start("volmark.dat");
  ASSERT_EQ(ExitStatus(), "0") << tmux_->Capture();
  ExpectScreen(*tmux_, kSortScreen);
  EXPECT_EQ(Read("volmark.bak").size(), 31u * 80);
}

// At the common 80 x 24 the run completes all the same, and rows 1 to 24
// show; row 25 is kept by the program only.
TEST_F(RunsOnTerminalTest, SortRunOnTwentyFourRowsShowsRowsOneToTwentyFour) {
  WriteCatalogue("volmark.dat", ThirtyRecords());
  Start("volmark.dat", 80, 24);
  ASSERT_EQ(ExitStatus(), "0") << tmux_->Capture();
  EXPECT_EQ(tmux_->Format("#{pane_width}x#{pane_height}"), "80x24");
  ExpectScreen(*tmux_, Screen(kSortScreen.begin(), kSortScreen.begin() + 24));
}

struct DeletedCase {
  const char* label;
  const char* name;  // the marked record's name key
  char colour;       // the colour of its report
};

class DeleteReportTest : public RunsOnTerminalTest,
                         public ::testing::WithParamInterface<DeletedCase> {};

// With 12 entries the rewrite meter is updated after every entry: a marked
// record sorting first is reported before the first update, in colour 15; one
// sorting last after it, in the meter's colour 14.
TEST_P(DeleteReportTest, ReportShowsInTheColourInEffect) {
  const DeletedCase& deleted = GetParam();
  std::string marked = files::DataRecord(deleted.name);
  marked.replace(59, 3, "\xB1\xB1\xB1");
  std::vector<std::string> records;
  for (int i = 1; i <= 11; ++i) records.push_back(files::DataRecord("M" + std::to_string(100 + i)));
  records.insert(records.begin() + 5, marked);
  WriteCatalogue("volmark.dat", records);
  Start("volmark.dat");
  ASSERT_EQ(ExitStatus(), "0") << tmux_->Capture();

  Screen screen(kSortScreen.begin(), kSortScreen.end());
  screen[4].text.replace(screen[4].text.find("32"), 2, "14");
  screen[14] = {"Record flagged/deleted from Library:", std::string(36, deleted.colour)};
  screen[15] = {std::string(deleted.name) + std::string(22, ' ') + std::string(33, '.') +
                    "\xE2\x96\x92\xE2\x96\x92\xE2\x96\x92" + std::string(16, '.'),
                std::string(78, deleted.colour)};
  screen[17] = {"Total records deleted:  1", std::string(25, deleted.colour)};
  ExpectScreen(*tmux_, screen);
}

INSTANTIATE_TEST_SUITE_P(Position, DeleteReportTest,
                         ::testing::Values(DeletedCase{"SortingFirst", "AAAA", 'f'},
                                           DeletedCase{"SortingLast", "ZZZZ", 'e'}),
                         [](const ::testing::TestParamInfo<DeletedCase>& param_info) {
                           return std::string(param_info.param.label);
                         });

// 12 data records with band codes 1 to 9 (band 1), 10 to 99 (band 2) and
// ones listed in neither (0, letters, and 150: band 3 is not reached with 12
// entries). R05, listed last, is 40 characters long; R11 before it has a
// filler of its own, whose tail stays on row 10.
std::vector<std::string> BandedRecords() {
  return {files::DataRecord("R01", "", "7"),
          files::DataRecord("R02", "", "25"),
          files::DataRecord("R03", "", "0"),
          files::DataRecord("R04", "", "3"),
          files::DataRecord("R05", "", "40").substr(0, 40),
          files::DataRecord("R06", "", "ABC"),
          files::DataRecord("R07", "", "10"),
          files::DataRecord("R08", "", "1"),
          files::DataRecord("R09", "", "150"),
          files::DataRecord("R10", "", "9"),
          files::DataRecord("R11", "", "33", '~'),
          files::DataRecord("R12", "", "5")};
}

const std::string kListingArguments = "cat.dat " + Quote(kModeMarker);
const std::string kPrompt = "Enter filename to write disk index to: ?";

TEST_F(RunsOnTerminalTest, ListingRunLeavesItsFinalScreenCellForCell) {
  WriteCatalogue("cat.dat", BandedRecords());
  Start(kListingArguments);
  ASSERT_TRUE(tmux_->WaitForText(kPrompt)) << tmux_->Capture();
  tmux_->SendKeys({"-l", "list.txt"});
  tmux_->SendKeys({"Enter"});
  ASSERT_EQ(ExitStatus(), "0") << tmux_->Capture();
  ExpectScreen(*tmux_, kListingScreen);

  std::string listing;
  for (int band_order : {8, 4, 12, 1, 10, 7, 2, 11, 5})
    listing += BandedRecords()[band_order - 1] + "\r\n";
  EXPECT_EQ(Read("list.txt"), listing);
}

// The name, Enter and Esc reach the program in one write: the Esc is waiting
// when the listing polls before its first record, so nothing is listed.
TEST_F(RunsOnTerminalTest, EscTypedRightAfterTheNameLeavesAnEmptyListing) {
  WriteCatalogue("cat.dat", BandedRecords());
  Start(kListingArguments);
  ASSERT_TRUE(tmux_->WaitForText(kPrompt)) << tmux_->Capture();
  tmux_->SendKeys({"list.txt", "Enter", "Escape"});
  ASSERT_EQ(ExitStatus(), "0") << tmux_->Capture();
  Screen screen = kListingScreen;
  screen[9] = {"", ""};
  ExpectScreen(*tmux_, screen);
  EXPECT_EQ(FilesLeft(), (std::set<std::string>{"cat.dat", "list.txt", "rc"}));
  EXPECT_EQ(Read("list.txt"), "");
}

// An Esc typed before the program starts is kept for it: the loader sees it
// after reading the first record and ends the run before the prompt, and no
// listing file is made.
TEST_F(RunsOnTerminalTest, EscTypedAheadEndsTheListingWhileLoading) {
  WriteCatalogue("cat.dat", BandedRecords());
  // The program starts once the file go exists, made when the terminal has
  // echoed the Esc (as ^[): by then the key waits in the terminal's queue.
  Start(kListingArguments, 80, 25, "while [ ! -e go ]; do sleep 0.02; done; ");
  tmux_->SendKeys({"Escape"});
  ASSERT_TRUE(tmux_->WaitForText("^[")) << tmux_->Capture();
  files::WriteFile((scratch_ / "go").string(), "");
  ASSERT_EQ(ExitStatus(), "0") << tmux_->Capture();
  ExpectScreen(*tmux_, kEndedWhileLoadingScreen);
  EXPECT_EQ(FilesLeft(), (std::set<std::string>{"cat.dat", "go", "rc"}));
}

// Ctrl-Z while the name is being typed stops the job: the shell (with job
// control) finds its terminal settings as they were before the run, then
// continues the job with fg. The program's screen comes back cell for cell
// with the cursor where it stood, and the typing goes on in the same line.
TEST_F(RunsOnTerminalTest, CtrlZAtTheListingPromptSuspendsAndFgContinuesTheLine) {
  WriteCatalogue("cat.dat", BandedRecords());
  const fs::path before = scratch_ / "before", stopped = scratch_ / "stopped";
  tmux_ = std::make_unique<Tmux>(
      80, 25,
      "set -m; cd " + Quote(scratch_.path().string()) + " && stty -g > before; " +
          Quote(QUIV_PROGRAM) + " " + kListingArguments +
          "; stty -g > stopped; echo job control; fg; echo $? > rc; exec sleep 60");
  ASSERT_TRUE(tmux_->WaitForText(kPrompt)) << tmux_->Capture();
  tmux_->SendKeys({"-l", "lis"});
  ASSERT_TRUE(tmux_->WaitForText(kPrompt + " lis")) << tmux_->Capture();
  const std::string screen = tmux_->Capture(true);
  const std::string cursor = tmux_->Format("#{cursor_x},#{cursor_y}");

  tmux_->SendKeys({"C-z"});
  ASSERT_TRUE(WaitUntil([&] { return !Read("stopped").empty(); })) << tmux_->Capture();
  EXPECT_EQ(Read("stopped"), Read("before"));

  ASSERT_TRUE(WaitUntil([&] {
    return tmux_->Capture(true) == screen && tmux_->Format("#{cursor_x},#{cursor_y}") == cursor;
  })) << tmux_->Capture();
  tmux_->SendKeys({"-l", "t.txt"});
  tmux_->SendKeys({"Enter"});
  ASSERT_EQ(ExitStatus(), "0") << tmux_->Capture();
  EXPECT_EQ(tmux_->CaptureLines().at(5), kPrompt + " list.txt");
  std::string listing;
  for (int band_order : {8, 4, 12, 1, 10, 7, 2, 11, 5})
    listing += BandedRecords()[band_order - 1] + "\r\n";
  EXPECT_EQ(Read("list.txt"), listing);
}

TEST_F(RunsOnTerminalTest, ListingWithNoEntryPromptsRightOfTheMeterAndWraps) {
  std::vector<std::string> records = {files::DataRecord(" BLANK")};
  for (int i = 1; i <= 8; ++i)
    records.push_back(files::DataRecord("N" + std::to_string(i), "", "5"));
  WriteCatalogue("cat.dat", records);
  Start(kListingArguments);
  ASSERT_TRUE(tmux_->WaitForText("index to: ?")) << tmux_->Capture();
  tmux_->SendKeys({"-l", "list.txt"});
  tmux_->SendKeys({"Enter"});
  ASSERT_EQ(ExitStatus(), "0") << tmux_->Capture();
  ExpectScreen(*tmux_, kNoEntryScreen);
  EXPECT_EQ(FilesLeft(), (std::set<std::string>{"cat.dat", "list.txt", "rc"}));
  EXPECT_EQ(Read("list.txt"), "");
}

}  // namespace
