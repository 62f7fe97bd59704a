// The program as a shell user runs it: names typed as paths, in lower case,
// longer than 11 characters or mistyped, options reached for, and causes
// read on standard error. Each run is the built program in a scratch
// directory of its own; what every run leaves on disk is checked file by
// file, in the whole scratch tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "services/code_page.h"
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

// The listing that a run on a plain name writes of the catalogue `bytes`.
std::string Listed(const std::string& bytes) {
  ScratchDir dir;
  WriteFile(dir / "volmark.dat", bytes);
  RunQuivsort({"volmark.dat", kMarker}, dir.path(), "list.txt\n");
  return ReadFile(dir / "list.txt");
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
  std::string shown;  // the name on row 2 and the "Copying" line; "@" as above; "" for a listing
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
      {"a long name with the marker's bytes after it",
       {"my_catalogue_2024.dat", "\xB0-\xB0"},
       "work/my_catalogue_2024.dat",
       ""},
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
    const bool listing = c.shown[0] == '\0';
    if (listing) {
      expected["work/list.txt"] = Listed(expected[c.catalogue]);
    } else {
      expected["work/volmark.bak"] = expected[c.catalogue];
      expected[c.catalogue] = Sorted(expected[c.catalogue]);
    }

    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments) argument = InScratch(argument, dir.path());
    std::string shown = InScratch(c.shown, dir.path());
    for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A name of more than 26 characters shows as "..." and its last 23.
    if (shown.size() > 26) shown = "..." + shown.substr(shown.size() - 23);
    const RunResult run = RunQuivsort(arguments, work, "list.txt\n");
    EXPECT_EQ(run.exit_code, 0) << c.label << "\n" << run.out << run.err;
    EXPECT_EQ(run.err, "") << c.label;
    if (!listing) {
      EXPECT_NE(run.out.find("\nProcessing: " + shown + "\n"), std::string::npos) << c.label << "\n"
                                                                                  << run.out;
      EXPECT_NE(run.out.find("\nCopying " + shown + " to VOLMARK.BAK"), std::string::npos)
          << c.label << "\n"
          << run.out;
    }
    EXPECT_EQ(Tree(dir.path()), expected) << c.label;
  }
}

// After a whole name only the mode marker may follow, typed or as its code
// page bytes. Anything else (a second name, an option, "-") is refused as
// an option that is none, before the screen: nothing changes, exit code 2.
TEST(UnixHabitsTest, OnlyTheMarkerMayFollowAWholeName) {
  struct Case {
    std::vector<std::string> arguments;
    std::string refused;  // the argument named; "" when the run goes on
  };
  const std::string bytes = "\xB0-\xB0";
  const Case cases[] = {
      {{"volmark.dat", "listing.txt"}, "listing.txt"},
      {{"volmark.dat", "--list"}, "--list"},
      {{"volmark.dat", "-"}, "-"},
      {{"volmark.dat", ""}, "\"\""},
      {{"volmark.dat", kMarker, "x"}, "x"},
      {{"volmark.dat", bytes + " "}, bytes + " "},
      {{"--", "volmark.dat", "other.dat"}, "other.dat"},
      {{"my cat.dat", "x"}, "x"},
      {{"volmark.dat", kMarker}, ""},
      {{"volmark.dat", bytes}, ""},
      {{"volmark.dat", bytes, kMarker}, ""},
      {{"my cat.dat", bytes}, ""},
      // DOS-style tails: the marker in the first argument, in either form,
      // and what follows it is part of the tail.
      {{"  volmark.dat " + kMarker}, ""},
      {{"volmark.dat" + bytes, "x"}, ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", Original());
    WriteFile(dir / "my cat.dat", Other());
    std::map<std::string, std::string> expected = Tree(dir.path());
    const bool listing = c.refused.empty();
    const std::string listed = c.arguments[0] == "my cat.dat" ? Other() : Original();
    if (listing) expected["list.txt"] = Listed(listed);
    const RunResult run = RunQuivsort(c.arguments, dir.path(), "list.txt\n");
    const std::string label = c.arguments[0] + " " + c.arguments[1 % c.arguments.size()];
    if (listing) {
      EXPECT_EQ(run.exit_code, 0) << label << "\n" << run.out << run.err;
      EXPECT_EQ(run.err, "") << label;
    } else {
      EXPECT_EQ(run.exit_code, 2) << label;
      EXPECT_EQ(run.out, "") << label;
      EXPECT_EQ(run.err, "quivsort: " + c.refused +
                             ": only the mode marker \u2591-\u2591 may follow the catalogue file's "
                             "name (quivsort --help tells how to run quivsort)\n")
          << label;
    }
    EXPECT_EQ(Tree(dir.path()), expected) << label;
  }
}

// A whole name reaches the file system byte for byte: "*", "?", characters
// that the code page lacks and bytes that are not UTF-8 are ordinary. The
// screen shows "?" for what the code page lacks; causes show the name as
// typed. A name with a blank is whole when it names a file; otherwise, and
// in a DOS-style tail, the first 11 characters of the tail are the name,
// with the code page's wildcards.
TEST(UnixHabitsTest, AWholeNameHoldsWhatTheFileSystemAllows) {
  enum Outcome { kSorted, kListed, kNotFound, kWildcard };
  struct Case {
    std::string on_disk;  // "" for none
    std::vector<std::string> arguments;
    Outcome outcome;
    std::string named;  // the name in row 2 (code page 437) or in the cause (as sent)
  };
  // Blanks that put the marker past a short name's 11 characters.
  const std::string kPad(8, ' ');
  const Case cases[] = {
      {"\u20ac.dat", {"\u20ac.dat"}, kSorted, "?.DAT"},
      {"\u0142\u00f3d\u017a.dat",
       {"\u0142\u00f3d\u017a.dat"},
       kSorted,
       "?\xA2"
       "D?.DAT"},
      {"a\xff.dat", {"a\xff.dat"}, kSorted, "A?.DAT"},
      {"a?.dat", {"a?.dat"}, kSorted, "A?.DAT"},
      {"a*.dat", {"a*.dat"}, kSorted, "A*.DAT"},
      {"my cat.dat", {"my cat.dat"}, kSorted, "MY CAT.DAT"},
      {"my catalogue 2024.dat", {" My Catalogue 2024.dat "}, kSorted, "MY CATALOGUE 2024.DAT"},
      {"", {"\u20ac.dat"}, kNotFound, "\u20ac.dat"},
      {"", {"a\xff.dat"}, kNotFound, "a\xff.dat"},
      {"", {"a?.dat"}, kNotFound, "a?.dat"},
      {"", {"a*.dat"}, kNotFound, "a*.dat"},
      {"", {"--", "my catalogue 2024.dat"}, kNotFound, "my catalogue 2024.dat"},
      {"", {"my catalogue 2024.dat"}, kNotFound, "MY CATALOGU"},
      // In a DOS-style tail the code page's "?" and "*" are wildcards.
      {"\u20ac.dat", {"\u20ac.dat" + kPad + kMarker}, kWildcard, "?.DAT"},
      {"a\xff.dat", {"a\xff.dat" + kPad + kMarker}, kWildcard, "A?.DAT"},
      {"\u0142\u00f3d\u017a.dat",
       {"\u0142\u00f3d\u017a.dat" + kPad + kMarker},
       kWildcard,
       "?\u00f3D?.DAT"},
      {"a?.dat", {"a?.dat" + kPad + kMarker}, kWildcard, "A?.DAT"},
      {"a*.dat", {"a*.dat" + kPad + kMarker}, kWildcard, "A*.DAT"},
      {"", {"a?.dat" + kPad + kMarker}, kWildcard, "A?.DAT"},
      {"my cat.dat", {"my cat.dat " + kMarker}, kListed, "MY CAT.DAT"},
      {"", {"  my cat.dat " + kMarker}, kNotFound, "MY CAT.DAT"},
      // A path through a file names no file.
      {"", {"volmark.dat/x.dat"}, kNotFound, "volmark.dat/x.dat"},
      {"", {"volmark.dat/sub/x.dat"}, kNotFound, "volmark.dat/sub/x.dat"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", Other());
    if (!c.on_disk.empty()) WriteFile(dir / c.on_disk, Original());
    std::map<std::string, std::string> expected = Tree(dir.path());
    if (c.outcome == kSorted) {
      expected["volmark.bak"] = Original();
      expected[c.on_disk] = Sorted(Original());
    } else if (c.outcome == kListed) {
      expected["list.txt"] = Listed(Original());
    }
    const RunResult run = RunQuivsort(c.arguments, dir.path(), "list.txt\n");
    const std::string& label = c.arguments[c.arguments[0] == "--" ? 1 : 0];
    switch (c.outcome) {
      case kSorted:
      case kListed:
        EXPECT_EQ(run.exit_code, 0) << label << "\n" << run.out << run.err;
        EXPECT_EQ(run.err, "") << label;
        EXPECT_NE(run.out.find("\nProcessing: " + GlyphsToUtf8(c.named)), std::string::npos)
            << label << "\n"
            << run.out;
        break;
      case kNotFound:
        EXPECT_EQ(run.exit_code, 2) << label;
        EXPECT_EQ(run.err, "quivsort: " + c.named +
                               ": not found: there is no such file (nothing was created)\n")
            << label;
        break;
      case kWildcard:
        EXPECT_EQ(run.exit_code, 1) << label;
        EXPECT_EQ(run.err, "quivsort: " + c.named + ": a name holding * or ? names no file\n")
            << label;
        break;
    }
    EXPECT_EQ(Tree(dir.path()), expected) << label;
  }
}

// A whole name of more than 26 characters shows as "..." and its last 23,
// on row 2 and in the copy's line, so that every row keeps its text: the
// whole final screen is the one of a short name with only the name
// changed.
TEST(UnixHabitsTest, ALongNameKeepsTheScreensRows) {
  std::string deep;
  for (int i = 0; i < 12; ++i) deep += "d123456789/";
  const struct {
    std::string path;
    std::string shown;
    bool listing;
  } cases[] = {
      {"sub/catalogue_of_2024_a.dat", "...CATALOGUE_OF_2024_A.DAT", false},
      {deep + "cat1.dat", "...789/D123456789/CAT1.DAT", false},
      {deep + "cat1.dat", "...789/D123456789/CAT1.DAT", true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.path.size(), c.path[0] == 's' ? 27u : 140u);
    std::vector<std::string> arguments = {c.path};
    if (c.listing) arguments.push_back(kMarker);
    ScratchDir dir;
    Put(dir.path(), c.path, Original());
    const RunResult run = RunQuivsort(arguments, dir.path(), "list.txt\n");
    ScratchDir plain;
    WriteFile(plain / "v.dat", Original());
    arguments[0] = "v.dat";
    std::string expected = RunQuivsort(arguments, plain.path(), "list.txt\n").out;
    // The short name's tail pads it to 11 characters before the marker; a
    // long one needs no padding.
    const std::string short_tail = c.listing ? "V.DAT      " : "V.DAT";
    const std::pair<std::string, std::string> changes[] = {
        {"Processing: " + short_tail, "Processing: " + c.shown},
        {"Copying V.DAT to", "Copying " + c.shown + " to"},
    };
    for (const auto& [before, after] : changes) {
      const std::size_t at = expected.find(before);
      if (at != std::string::npos) expected.replace(at, before.size(), after);
    }
    EXPECT_EQ(run.exit_code, 0) << c.path;
    EXPECT_EQ(run.out, expected) << c.path;
    EXPECT_EQ(ReadFile(dir / c.path), c.listing ? Original() : Sorted(Original())) << c.path;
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

// A command line that names no catalogue is refused before the screen is
// touched, as an option that is none: one line on standard error, exit code
// 2, nothing created.
TEST(UnixHabitsTest, ACommandLineThatNamesNoCatalogueIsRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--"}, {""}, {"   "}, {"", kMarker}, {"--", ""}, {"--", " ", "volmark.dat"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", Original());
    const auto before = Tree(dir.path());
    const RunResult run = RunQuivsort(arguments, dir.path());
    const std::string label = std::to_string(arguments.size()) + " arguments";
    EXPECT_EQ(run.exit_code, 2) << label;
    EXPECT_EQ(run.out, "") << label;
    EXPECT_EQ(run.err,
              "quivsort: no catalogue file was named (quivsort --help tells how to run quivsort)\n")
        << label;
    EXPECT_EQ(Tree(dir.path()), before) << label;
  }
}

// A catalogue of 24 data records whose names keep them in file order when
// sorted, after `header`; the record numbered `first` of each pair (the
// header is 1) has the amount `second`, every other one 1.
std::string InOrder(const std::string& header,
                    const std::vector<std::pair<int, std::string>>& amounts) {
  std::vector<std::string> records = {header};
  for (int record = 2; record <= 25; ++record) {
    std::string amount = "1";
    for (const auto& [at, given] : amounts) {
      if (at == record) amount = given;
    }
    records.push_back(DataRecord("ITEM" + std::to_string(100 + record), amount, "5"));
  }
  return CatalogueBytes(records);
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
    // Whether the run failed after its copy, which takes the name
    // volmark.bak where none stood.
    bool copied = false;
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
      {"a number that does not fit its type mark",
       InOrder(MarkedHeader(), {{21, "99999%"}}),
       {"cat.dat"},
       1,
       "cat.dat: record 21, amount (columns 15-23): a number read from a record does not fit a "
       "16-bit integer (type mark %)",
       true},
      {"amounts that add up beyond 32 bits",
       InOrder(MarkedHeader(), {{11, "999999999"}, {16, "999999999"}, {21, "999999999"}}),
       {"cat.dat"},
       1,
       "cat.dat: record 21, amount (columns 15-23): the amounts of its records add up beyond the "
       "32-bit integer range",
       true},
      {"a carried value beyond a single",
       InOrder(MarkedHeader("9E99"), {}),
       {"cat.dat"},
       1,
       "cat.dat: record 1, carried value (columns 29-32): a value is too large for a single",
       true},
      {"a carried value that the header cannot hold",
       InOrder(MarkedHeader("1E30"), {}),
       {"cat.dat"},
       1,
       "cat.dat: record 1, carried value (columns 29-32): its number 1E+30 does not fit the "
       "field's 4 columns",
       true},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string name = c.arguments[0];
    Put(dir.path(), name, c.bytes);
    auto expected = Tree(dir.path());
    if (c.copied) expected["volmark.bak"] = c.bytes;
    const RunResult run = RunQuivsort(c.arguments, dir.path());
    EXPECT_EQ(run.exit_code, c.exit_code) << c.label << "\n" << run.out << run.err;
    EXPECT_EQ(run.err, "quivsort: " + c.cause + "\n") << c.label;
    EXPECT_EQ(Tree(dir.path()), expected) << c.label;
  }
}

// A second run names the catalogue as given, never "." or a file of the
// run's own, and changes nothing.
TEST(UnixHabitsTest, ASecondRunIsToldByTheCatalogueName) {
  struct Case {
    const char* locked;  // what the first run holds, relative to the scratch directory
    std::string cause;
  };
  const Case cases[] = {
      {".",
       "another run is writing the backup file in the current directory; try again when it "
       "has ended"},
      {"cat.dat", "another run is working on it; try again when it has ended"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "cat.dat", Original());
    const auto before = Tree(dir.path());
    const int fd = ::open((dir / c.locked).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const RunResult run = RunQuivsort({"Cat.Dat"}, dir.path());
    ::close(fd);
    EXPECT_EQ(run.exit_code, 1) << c.locked;
    EXPECT_EQ(run.err, "quivsort: Cat.Dat: " + c.cause + "\n") << c.locked;
    EXPECT_EQ(Tree(dir.path()), before) << c.locked;
  }
}

// The listing's causes: an empty answer names no file and writes none; a
// band code that does not fit names its record and field.
TEST(UnixHabitsTest, TheListingsCausesNameTheAnswerOrTheRecord) {
  ScratchDir dir;
  std::string bytes = InOrder(MarkedHeader(), {});
  // Record 21's band code, columns 24-26: a point makes it no whole number.
  bytes.replace(20 * 80 + 2 + 23, 3, "1.%");
  WriteFile(dir / "cat.dat", bytes);
  const auto before = Tree(dir.path());

  const RunResult empty = RunQuivsort({"cat.dat", kMarker}, dir.path(), "\n");
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_EQ(empty.err,
            "quivsort: no listing file was named: the answer was empty, so nothing was written\n");
  EXPECT_EQ(Tree(dir.path()), before);

  const RunResult band = RunQuivsort({"cat.dat", kMarker}, dir.path(), "list.txt\n");
  EXPECT_EQ(band.exit_code, 1);
  EXPECT_EQ(band.err,
            "quivsort: cat.dat: record 21, band code (columns 24-26): a number read from a record "
            "does not fit a 16-bit integer (type mark %)\n");
  EXPECT_EQ(Tree(dir.path()).count("list.txt"), 1u) << "the listing is opened before it is written";
}

}  // namespace
}  // namespace quiv::testing
