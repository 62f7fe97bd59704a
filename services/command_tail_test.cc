/*
 * Checks how program arguments become the upper-cased code page 437 tail, and how the catalogue's
 * name is picked out of them. Both main tests run a table of labelled cases through one function
 * and compare whole results. The tail cases need only strings, while the name cases also need a
 * real file in the working directory, because a first argument with a blank is looked up there. A
 * further test covers the cut at the longest text.
 */
#include "services/command_tail.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace quiv {
namespace {

// The same marker in its two forms: seven bytes of UTF-8 as typed on the host, and three bytes in
// the code page, where B0h is U+2591.
const std::string kMarkerUtf8 = "\u2591-\u2591";
const Text kMarker = "\xB0-\xB0";

struct TailCase {
  const char* label;
  std::vector<std::string> arguments;
  Text tail;
};

TEST(CommandTailTest, FormsTheTailFromTheArguments) {
  // The expected blanks follow from the 11-character field: "mycat.dat" has 9 characters, so 2
  // blanks pad it and 1 more separates the next argument. Leading blanks go only after padding: "
  // ab" gets 7 blanks for its 4 characters, and keeps those 7 once its own 2 are removed.
  const TailCase cases[] = {
      {"no arguments", {}, ""},
      {"one name, upper-cased", {"volmark.dat"}, "VOLMARK.DAT"},
      {"name and marker as two arguments",
       {"mycat.dat", kMarkerUtf8},
       "MYCAT.DAT" + Text(2, ' ') + " " + kMarker},
      {"a first argument of 11 or more is not padded", {"abcdefgh.xyz", "b"}, "ABCDEFGH.XYZ B"},
      {"three arguments", {"a", "b", "c"}, "A" + Text(10, ' ') + " B C"},
      {"one argument stands as it is, leading blanks removed, trailing kept",
       {"  volmark  " + kMarkerUtf8 + "  "},
       "VOLMARK  " + kMarker + "  "},
      {"leading blanks of a padded first argument", {"  ab", "x"}, "AB" + Text(7, ' ') + " X"},
      {"blanks only", {"    "}, ""},
      {"blank arguments only", {" ", " "}, ""},
      {"only a-z are upper-cased",
       {"\u00e4b\tc-1\u00ff"},
       "\x84"
       "B\tC-1\x98"},
      {"a character the code page lacks", {"a\u20acb"}, "A?B"},
      {"invalid UTF-8", {"a\xff\xc3z"}, "A??Z"},
      {"the marker's own bytes",
       {"a.dat\xB0-\xB0", "\xB0-\xB0"},
       "A.DAT" + kMarker + "    " + kMarker},
      {"a lone marker byte", {"a\xB0-"}, "A?-"},
      {"the padding counts characters, not UTF-8 bytes",
       {"\u00e9\u00e9", "x"},
       "\x82\x82" + Text(9, ' ') + " X"},
  };
  for (const TailCase& c : cases) {
    EXPECT_EQ(CommandTail(c.arguments), c.tail) << c.label;
  }
}

TEST(CommandTailTest, AnOverlongCommandLineIsCutToTheLongestText) {
  // 40000 characters exceed the limit of 32767, and the cut shortens the text without raising an
  // error.
  const Text tail = CommandTail({std::string(40000, 'a')});
  EXPECT_EQ(tail, Text(kMaxTextLength, 'A'));
}

// A first argument without a blank or the marker is the name whole, as
// typed, byte for byte; one with a blank is whole too when it names a file
// or follows "--"; any other is a DOS command line, whose name is the
// tail's first 11 characters. After a whole name every argument must be
// the marker, in either of its forms.
TEST(CommandTailTest, TakesTheCatalogueNameFromTheFirstArgument) {
  // `name` is in host bytes and `shown` in code page 437, so they can differ in more than case: a
  // euro sign stays in the first and is "?" in the second.
  struct NameCase {
    const char* label;
    std::vector<std::string> arguments;
    bool options_ended;
    bool whole;
    std::string name;
    Text shown;
    std::optional<std::size_t> stray;
  };
  const std::string kMarkerBytes = "\xB0-\xB0";
  // A stray position is expected only with a whole name: "my catalogue.dat" names no file here, so
  // it gives the 11 characters "MY CATALOGU" and the "x" after it is not reported. The marker must
  // match exactly, so one with a blank after it counts as stray.
  const NameCase cases[] = {
      {"no arguments", {}, false, false, "", "", {}},
      {"a name as typed", {"volmark.dat"}, false, true, "volmark.dat", "VOLMARK.DAT", {}},
      {"a path of any length",
       {"../Data/my_catalogue_2024.dat"},
       false,
       true,
       "../Data/my_catalogue_2024.dat",
       "../DATA/MY_CATALOGUE_2024.DAT",
       {}},
      {"the typed marker after a whole name",
       {"Cat.Dat", kMarkerUtf8},
       false,
       true,
       "Cat.Dat",
       "CAT.DAT",
       {}},
      {"the marker's bytes after a whole name",
       {"Cat.Dat", kMarkerBytes, kMarkerUtf8},
       false,
       true,
       "Cat.Dat",
       "CAT.DAT",
       {}},
      {"a second name after a whole name", {"a.dat", "b.dat"}, false, true, "a.dat", "A.DAT", 1},
      {"an option after the marker",
       {"a.dat", kMarkerUtf8, "--list"},
       false,
       true,
       "a.dat",
       "A.DAT",
       2},
      {"the marker with a blank", {"a.dat", kMarkerUtf8 + " "}, false, true, "a.dat", "A.DAT", 1},
      {"a code page character", {"caf\u00e9.dat"}, false, true, "caf\u00e9.dat", "CAF\x82.DAT", {}},
      {"what the code page lacks, and wildcards, are ordinary",
       {"\u20ac\u0142?*.dat"},
       false,
       true,
       "\u20ac\u0142?*.dat",
       "???*.DAT",
       {}},
      {"a byte that is not UTF-8", {"a\xff.dat"}, false, true, "a\xff.dat", "A?.DAT", {}},
      {"a blank, naming a file", {" my cat.dat  "}, false, true, "my cat.dat", "MY CAT.DAT", {}},
      {"a blank, naming a file ignoring case",
       {"My Cat.DAT", "x"},
       false,
       true,
       "My Cat.DAT",
       "MY CAT.DAT",
       1},
      {"a blank, naming no file",
       {"my catalogue.dat", "x"},
       false,
       false,
       "MY CATALOGU",
       "MY CATALOGU",
       {}},
      {"a blank after --",
       {"my catalogue.dat"},
       true,
       true,
       "my catalogue.dat",
       "MY CATALOGUE.DAT",
       {}},
      {"the marker makes it a DOS command line",
       {"  abcdefgh.xyz " + kMarkerUtf8},
       false,
       false,
       "ABCDEFGH.XY",
       "ABCDEFGH.XY",
       {}},
      {"so does the marker's bytes, after -- too",
       {"a.dat" + kMarkerBytes, "x"},
       true,
       false,
       "A.DAT\u2591-\u2591",
       "A.DAT" + kMarker,
       {}},
  };
  testing::ScratchDir dir;
  // The one file that the names with blanks can find. It must exist before the loop, and "My
  // Cat.DAT" reaches it only by a lookup that ignores case.
  testing::WriteFile(dir / "my cat.dat", "x");
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  // The cases use relative names, so the lookup has to start in the scratch directory. The working
  // directory belongs to the whole process, hence the saved path.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  HostFileSystem file_system;
  for (const NameCase& c : cases) {
    const CommandLine line = ReadCommandLine(file_system, c.arguments, c.options_ended);
    // These are EXPECT rather than ASSERT, so a failing case neither hides the later ones nor
    // skips the return to the previous directory.
    EXPECT_EQ(line.whole_name, c.whole) << c.label;
    EXPECT_EQ(line.catalogue_name, c.name) << c.label;
    EXPECT_EQ(line.shown_name, c.shown) << c.label;
    EXPECT_EQ(line.stray_argument, c.stray) << c.label;
    // The tail does not depend on how the name was read: it is the same for a whole name and a DOS
    // name.
    EXPECT_EQ(line.tail, CommandTail(c.arguments)) << c.label;
  }
  // Without this, later tests in the same process would run in the scratch directory.
  ASSERT_EQ(::chdir(previous), 0);
}

}  // namespace
}  // namespace quiv
