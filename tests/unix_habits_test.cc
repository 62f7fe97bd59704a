// The program as a shell user runs it: names typed as paths, in lower case,
// longer than 11 characters or mistyped, options reached for, and causes
// read on standard error. Each run is the built program in a scratch
// directory of its own; what every run leaves on disk is checked file by
// file, in the whole scratch tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/quivsort_runner.h"

namespace quiv::testing {
namespace {

namespace fs = std::filesystem;

const std::string kMarker = "\u2591-\u2591";
const std::string kNotFoundScreen =
    "Volmark Data file not found, or needs to be updated....\n"
    "Run NEWFMT.EXE to update an old VOLMARK to the new format, or\n"
    "Run QUIV to create new files...\n";

// Every file under `root` (a directory listed by a trailing "/"), by its
// path relative to `root`, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      tree[relative + "/"] = "";
    } else {
      tree[relative] = ReadFile(entry.path().string());
    }
  }
  return tree;
}

// Writes `bytes` at `relative` under `root`, making its directories.
void Put(const std::string& root, const std::string& relative, const std::string& bytes) {
  const fs::path path = fs::path(root) / relative;
  fs::create_directories(path.parent_path());
  WriteFile(path.string(), bytes);
}

std::string Original() { return MixedCatalogue(30, 7, 9, "5"); }
std::string Other() { return MixedCatalogue(20, 11, 7, "2"); }

// The catalogue `bytes` as a sort leaves it, from a run on a plain name: the
// runs below must produce the same bytes wherever the file lies.
std::string Sorted(const std::string& bytes) {
  ScratchDir dir;
  WriteFile(dir / "volmark.dat", bytes);
  RunQuivsort({"volmark.dat"}, dir.path());
  return ReadFile(dir / "volmark.dat");
}

// `argument` with a leading "@" made the scratch directory `root`.
std::string InScratch(const std::string& argument, const std::string& root) {
  return !argument.empty() && argument[0] == '@' ? root + argument.substr(1) : argument;
}

// A name with directories, relative or absolute, of any length, in the
// spelling typed, is the catalogue's name whole: the file it names is
// sorted (its backup in the current directory, the run's "work/"), and no
// other file changes. The screen shows the name upper-cased, as typed.
struct NameCase {
  const char* label;
  std::vector<std::string> arguments;  // "@" stands for the scratch directory
  std::string catalogue;               // the file that must be sorted, under the scratch directory
  std::string shown;                   // the name on the "Copying" line; "@" as above
};

TEST(UnixHabitsTest, ATypedNameIsTheCatalogueWholeAndOnlyItChanges) {
  const NameCase cases[] = {
      {"a relative path", {"sub/volmark.dat"}, "work/sub/volmark.dat", "SUB/VOLMARK.DAT"},
      {"a path up and down", {"../data/cat.dat"}, "data/cat.dat", "../DATA/CAT.DAT"},
      {"an absolute path", {"@/data/cat.dat"}, "data/cat.dat", "@/DATA/CAT.DAT"},
      {"a name longer than 11 characters",
       {"my_catalogue_2024.dat"},
       "work/my_catalogue_2024.dat",
       "MY_CATALOGUE_2024.DAT"},
      {"the exact spelling before another one", {"volmark.dat"}, "work/volmark.dat", "VOLMARK.DAT"},
      {"the other exact spelling", {"VOLMARK.DAT"}, "work/VOLMARK.DAT", "VOLMARK.DAT"},
      {"the one file that matches ignoring case",
       {"Sub/VolMark.Dat"},
       "work/sub/volmark.dat",
       "SUB/VOLMARK.DAT"},
      {"a name after --, beginning with -", {"--", "-x.dat"}, "work/-x.dat", "-X.DAT"},
      {"a long name with arguments after it",
       {"my_catalogue_2024.dat", "x"},
       "work/my_catalogue_2024.dat",
       "MY_CATALOGUE_2024.DAT"},
  };
  for (const NameCase& c : cases) {
    ScratchDir dir;
    const std::string work = dir / "work";
    for (const char* name : {"work/sub/volmark.dat", "data/cat.dat", "work/my_catalogue_2024.dat",
                             "work/-x.dat", "work/volmark.dat"}) {
      Put(dir.path(), name, Original());
    }
    Put(dir.path(), "work/VOLMARK.DAT", Other());
    std::map<std::string, std::string> expected = Tree(dir.path());
    expected["work/volmark.bak"] = expected[c.catalogue];
    expected[c.catalogue] = Sorted(expected[c.catalogue]);

    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments) argument = InScratch(argument, dir.path());
    std::string shown = InScratch(c.shown, dir.path());
    for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const RunResult run = RunQuivsort(arguments, work);
    EXPECT_EQ(run.exit_code, 0) << c.label << "\n" << run.out << run.err;
    EXPECT_EQ(run.err, "") << c.label;
    // What follows the name starts a row of its own when it does not fit.
    EXPECT_NE(run.out.find("\nCopying " + shown), std::string::npos) << c.label << "\n" << run.out;

    EXPECT_EQ(Tree(dir.path()), expected) << c.label;
  }
}

// Two files that match ignoring case, and no exact one: the name is
// ambiguous, and nothing changes.
TEST(UnixHabitsTest, TwoFilesMatchingOnlyIgnoringCaseAreAmbiguous) {
  ScratchDir dir;
  WriteFile(dir / "volmark.dat", Original());
  WriteFile(dir / "VOLMARK.DAT", Other());
  const auto before = Tree(dir.path());
  const RunResult run = RunQuivsort({"Volmark.Dat"}, dir.path());
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  // The two in the order the directory lists them.
  const std::string cause = "quivsort: Volmark.Dat: the name is ambiguous: ";
  EXPECT_TRUE(run.err == cause + "VOLMARK.DAT and volmark.dat both match it ignoring case\n" ||
              run.err == cause + "volmark.dat and VOLMARK.DAT both match it ignoring case\n")
      << run.err;
  EXPECT_EQ(Tree(dir.path()), before);
}

// A name that names no file, or lies in a directory that does not exist, is
// reported not found like an empty catalogue (exit code 2), and nothing is
// created anywhere: neither the file nor a directory, here or above.
TEST(UnixHabitsTest, AMissingNameCreatesNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"nosuch.dat"},        {"my_catalogue_2024.dat"},       {"sub/nosuch.dat"},
      {"nodir/volmark.dat"}, {"../nodir/deeper/volmark.dat"}, {"@/nodir/volmark.dat"},
      {"--", "-nosuch.dat"}, {"nosuch.dat", kMarker},
  };
  for (const std::vector<std::string>& given : cases) {
    ScratchDir dir;
    Put(dir.path(), "work/sub/other.dat", Original());
    const auto before = Tree(dir.path());
    std::vector<std::string> arguments = given;
    for (std::string& argument : arguments) argument = InScratch(argument, dir.path());
    const std::string& name = arguments[arguments[0] == "--" ? 1 : 0];
    const RunResult run = RunQuivsort(arguments, dir / "work");
    EXPECT_EQ(run.exit_code, 2) << name << "\n" << run.out << run.err;
    EXPECT_EQ(run.out.substr(run.out.find("\nVolmark") + 1), kNotFoundScreen) << name;
    EXPECT_EQ(run.err,
              "quivsort: " + name + ": not found: there is no such file (nothing was created)\n");
    EXPECT_EQ(Tree(dir.path()), before) << name;
  }
}

// Options: only --help and --version, each alone. Anything else that begins
// with "-" is refused with one line on standard error, before the screen:
// nothing on standard output, nothing created, exit code 2.
TEST(UnixHabitsTest, AnOptionThatIsNoneIsRefusedBeforeTheScreen) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::string see = " (quivsort --help tells how to run quivsort)\n";
  const Case cases[] = {
      {{"-x"}, "quivsort: -x: unknown option" + see},
      {{"--bogus", "volmark.dat"}, "quivsort: --bogus: unknown option" + see},
      {{"-"}, "quivsort: -: unknown option" + see},
      {{"-h"}, "quivsort: -h: unknown option" + see},
      {{"--help", "volmark.dat"}, "quivsort: --help: takes no arguments" + see},
      {{"--version", "-x"}, "quivsort: --version: takes no arguments" + see},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", Original());
    const auto before = Tree(dir.path());
    const RunResult run = RunQuivsort(c.arguments, dir.path());
    EXPECT_EQ(run.exit_code, 2) << c.arguments[0];
    EXPECT_EQ(run.out, "") << c.arguments[0];
    EXPECT_EQ(run.err, c.line);
    EXPECT_EQ(Tree(dir.path()), before) << c.arguments[0];
  }
}

// "--" alone is the same as no argument at all: no catalogue is named, which
// ends in the error handler.
TEST(UnixHabitsTest, EndOfOptionsAloneIsNoArgument) {
  ScratchDir dir;
  const RunResult none = RunQuivsort({}, dir.path());
  const RunResult dashes = RunQuivsort({"--"}, dir.path());
  EXPECT_EQ(dashes.exit_code, 1);
  EXPECT_EQ(dashes.exit_code, none.exit_code);
  EXPECT_EQ(dashes.out, none.out);
  EXPECT_EQ(dashes.err, "quivsort: no catalogue file was named (see quivsort --help)\n");
  EXPECT_EQ(dashes.err, none.err);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Every failed or rejected run says why in one line on standard error,
// naming the file as the user gave it and what was found there.
TEST(UnixHabitsTest, TheCauseNamesTheFileAndWhatWasFound) {
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> arguments;
    int exit_code;
    std::string cause;
  };
  const Case cases[] = {
      {"a text file",
       "robin,42\nwren,7\n",
       {"birds.txt"},
       1,
       "birds.txt: its first record cannot be read as a record: its length word is 28530, where a "
       "record holds at most 78 bytes"},
      {"an empty file",
       "",
       {"sub/Empty.Dat"},
       2,
       "sub/Empty.Dat: not a catalogue file: it is empty"},
      {"no control mark",
       CatalogueBytes(std::vector<std::string>(10, std::string(78, 'x'))),
       {"old.dat"},
       2,
       "old.dat: not a catalogue file: its first record holds no control mark, so it is no "
       "control header of the current format"},
      {"too short to sort",
       CatalogueBytes({MarkedHeader(), DataRecord("A")}),
       {"short.dat"},
       2,
       "short.dat: too short to sort: 160 bytes, where a catalogue has at least 800 (10 records)"},
      {"too short to list",
       CatalogueBytes({MarkedHeader(), DataRecord("A")}),
       {"short.dat", kMarker},
       2,
       "short.dat: too short to list: 160 bytes, where a catalogue has at least 800 (10 records)"},
      {"more records than the sort holds",
       MixedCatalogue(4501, 3, 1000, ""),
       {"big.dat"},
       1,
       "big.dat: it holds more than 4500 data records, the most that the index table holds"},
      {"more records than the listing holds",
       MixedCatalogue(4501, 3, 1000, ""),
       {"big.dat", kMarker},
       1,
       "big.dat: it holds more than 4500 data records, the most that the index table holds"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string name = c.arguments[0];
    Put(dir.path(), name, c.bytes);
    const auto before = Tree(dir.path());
    const RunResult run = RunQuivsort(c.arguments, dir.path());
    EXPECT_EQ(run.exit_code, c.exit_code) << c.label << "\n" << run.out << run.err;
    EXPECT_EQ(run.err, "quivsort: " + c.cause + "\n") << c.label;
    EXPECT_EQ(Tree(dir.path()), before) << c.label;
  }
}

}  // namespace
}  // namespace quiv::testing
