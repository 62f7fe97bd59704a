// The program run as a user runs it, without a terminal: its final screen on
// standard output, its exit code, and what it leaves on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/quivsort_runner.h"

namespace quiv::testing {
namespace {

const std::string kMark = "\xB0\xB0\xB0";

// A catalogue of `records` record texts (the first is the header), each
// slot filled out to 80 bytes.
std::string Catalogue(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& record : records) bytes += Slot(record);
  return bytes;
}

std::string Header() {
  std::string header(78, ' ');
  header.replace(0, 3, kMark);
  return header;
}

TEST(ProgramTest, HelpAndVersionTouchNoScreen) {
  ScratchDir dir;
  RunResult help = RunQuivsort({"--help"}, dir.path());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage: quivsort"), std::string::npos);
  RunResult version = RunQuivsort({"--version"}, dir.path());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "quivsort 7.5e\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ProgramTest, MissingFileIsReportedNotFoundAndNotCreated) {
  ScratchDir dir;
  RunResult run = RunQuivsort({"volmark.dat"}, dir.path());
  EXPECT_EQ(run.out,
            "QUIV 7.5e Sorting module\n"
            "Processing: VOLMARK.DAT\n"
            "Volmark Data file not found, or needs to be updated....\n"
            "Run NEWFMT.EXE to update an old VOLMARK to the new format, or\n"
            "Run QUIV to create new files...\n");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err,
            "quivsort: volmark.dat: not found: there is no such file (nothing was created)\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{});
}

TEST(ProgramTest, EmptyAndUnmarkedFilesAreNotCatalogues) {
  for (const std::string& bytes :
       {std::string(), Catalogue(std::vector<std::string>(10, std::string(78, 'x')))}) {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", bytes);
    RunResult run = RunQuivsort({"volmark.dat"}, dir.path());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.out.find("Volmark Data file not found, or needs to be updated....\n"),
              std::string::npos);
    EXPECT_EQ(ReadFile(dir / "volmark.dat"), bytes);
  }
}

// The function named is the one asked for: the listing when the mode marker
// stands anywhere in the tail, its very start included (where it is part of
// the file name too).
TEST(ProgramTest, TooShortFileWaitsForAKeyAndNamesTheFunction) {
  struct Case {
    std::vector<std::string> arguments;
    std::string file;
    std::string tail;
    std::string function;
  };
  const std::string marker = "\u2591-\u2591";
  // clang-format off
  const Case cases[] = {
      {{"volmark.dat"},         "volmark.dat",        "VOLMARK.DAT",              "SORT"},
      {{"volmark.dat", marker}, "volmark.dat",        "VOLMARK.DAT " + marker,    "DISK INDEX"},
      {{marker + "v.dat"},      marker + "V.DAT",     marker + "V.DAT",           "DISK INDEX"},
  };
  // clang-format on
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir / c.file, Catalogue({Header(), "A", "B", "C"}).substr(0, 400));
    RunResult run = RunQuivsort(c.arguments, dir.path(), "x");
    EXPECT_EQ(run.exit_code, 2) << c.tail;
    // clang-format off
    EXPECT_EQ(run.out, "QUIV 7.5e Sorting module\n"
                       "Processing: " + c.tail + "\n"
                       "You must have at least 10 records to use the " + c.function + " function...\n"
                       "\n"
                       "Press any key to return to QUIV...\n");
    // clang-format on
  }
}

// A first argument holding a blank is a DOS command line in one argument:
// its name is the first 11 characters, upper-cased.
TEST(ProgramTest, NameInADosCommandLineIsCutToElevenCharacters) {
  ScratchDir dir;
  const std::string unmarked = Catalogue(std::vector<std::string>(10, std::string(78, 'x')));
  WriteFile(dir / "ABCDEFGH.XY", unmarked);
  RunResult run = RunQuivsort({"abcdefgh.xyz x"}, dir.path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.out.find("Processing: ABCDEFGH.XYZ X\n"), std::string::npos);
  EXPECT_EQ(run.err.rfind("quivsort: ABCDEFGH.XY: not a catalogue file: ", 0), 0u) << run.err;
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"ABCDEFGH.XY"});
  EXPECT_EQ(ReadFile(dir / "ABCDEFGH.XY"), unmarked);
}

TEST(ProgramTest, LoadingMessageShowsTheRecordEstimate) {
  ScratchDir dir;
  std::vector<std::string> records{Header()};
  for (int i = 0; i < 999; ++i)
    records.push_back("ENTRY" + std::to_string(1000 + i) + std::string(69, '.'));
  const std::string bytes = Catalogue(records);
  ASSERT_EQ(bytes.size(), 80000u);
  WriteFile(dir / "volmark.dat", bytes);
  RunResult run = RunQuivsort({"volmark.dat"}, dir.path());
  const std::size_t row5 = run.out.find("Loading Approx.");
  ASSERT_NE(row5, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(row5, 32), "Loading Approx. 1001  Records...");
  EXPECT_EQ(run.out.substr(row5 + 32, 10), std::string(10, ' '));
}

TEST(ProgramTest, PipedInputAnswersTheListingPrompt) {
  ScratchDir dir;
  std::vector<std::string> records{Header()};
  for (int i = 0; i < 10; ++i) {
    records.push_back(DataRecord("NAME" + std::to_string(i), "", std::to_string(9 - i)));
  }
  const std::string bytes = Catalogue(records);
  WriteFile(dir / "cat.dat", bytes);
  RunResult run = RunQuivsort({"cat.dat", "\u2591-\u2591"}, dir.path(), "list.txt\n");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  std::string expected;
  for (int i = 8; i >= 0; --i) expected += records[i + 1] + "\r\n";
  EXPECT_EQ(ReadFile(dir / "list.txt"), expected);
  EXPECT_EQ(ReadFile(dir / "cat.dat"), bytes);
  EXPECT_NE(run.out.find("Enter filename to write disk index to: ? list.txt\n"), std::string::npos);
}

TEST(ProgramTest, NameAndMarkerInOneShortArgumentMakeOneFileName) {
  // The first 11 characters of the tail are the file name, whatever they
  // hold: here the marker too, so the catalogue named is not found.
  ScratchDir dir;
  WriteFile(dir / "A.DAT", Catalogue(std::vector<std::string>(10, Header())));
  RunResult run = RunQuivsort({"a.dat \u2591-\u2591"}, dir.path());
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err.rfind("quivsort: A.DAT \u2591-\u2591: not found", 0), 0u) << run.err;
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"A.DAT"});
}

TEST(ProgramTest, SortRunWithoutATerminal) {
  ScratchDir dir;
  std::vector<std::string> records{Header()};
  for (int i = 0; i < 12; ++i) records.push_back(DataRecord("N" + std::to_string(50 - i), "1"));
  WriteFile(dir / "volmark.dat", Catalogue(records));
  RunResult run = RunQuivsort({"volmark.dat"}, dir.path());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Now re-writing sorted file..."), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "volmark.bak"), Catalogue(records));
  const std::string sorted = ReadFile(dir / "volmark.dat");
  EXPECT_EQ(sorted.substr(82, 3), "N39");
}

}  // namespace
}  // namespace quiv::testing
