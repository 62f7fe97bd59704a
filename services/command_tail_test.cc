/*
 * Checks how UTF-8 arguments become an upper-cased command tail in code page bytes, and how the
 * catalogue name is taken from the same arguments. Table rows pair arguments with the exact text
 * expected, and the label names the row in a failure. The name test compares its tail with
 * CommandTail's own result, so the tail rules are spelled out in the first test's table only.
 */
#include "services/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiv {
namespace {

// The marker as typed, in UTF-8, where each shade character takes three bytes; in the tail it is
// one byte.
const std::string kMarkerUtf8 = "\u2591-\u2591";
const Text kMarker = "\xB0-\xB0";

struct TailCase {
  const char* label;
  std::vector<std::string> arguments;
  Text tail;
};

TEST(CommandTailTest, FormsTheTailFromTheArguments) {
  // A first argument followed by others is padded to 11 characters, then a blank goes before each
  // further one: mycat.dat has 9, so 2 blanks and the separator follow. Leading blanks are removed
  // after the padding: two blanks and "ab" get 7 more to reach 11, then lose the 2 in front.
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
      {"the padding counts characters, not UTF-8 bytes",
       {"\u00e9\u00e9", "x"},
       "\x82\x82" + Text(9, ' ') + " X"},
  };
  for (const TailCase& c : cases) {
    EXPECT_EQ(CommandTail(c.arguments), c.tail) << c.label;
  }
}

TEST(CommandTailTest, AnOverlongCommandLineIsCutToTheLongestText) {
  const Text tail = CommandTail({std::string(40000, 'a')});
  EXPECT_EQ(tail, Text(kMaxTextLength, 'A'));
}

// A first argument without a blank or the marker is the name whole, as
// typed; one with either is a DOS command line, whose name is the tail's
// first 11 characters.
TEST(CommandTailTest, TakesTheCatalogueNameFromTheFirstArgument) {
  struct NameCase {
    const char* label;
    std::vector<std::string> arguments;
    Text name;
  };
  // Leading blanks go before the cut to 11: abcdefgh.xyz has 12 characters and loses its last.
  // a.dat with the marker has only 8, so the marker stays in the name.
  const NameCase cases[] = {
      {"no arguments", {}, ""},
      {"a name as typed", {"volmark.dat"}, "volmark.dat"},
      {"a path of any length", {"../Data/my_catalogue_2024.dat"}, "../Data/my_catalogue_2024.dat"},
      {"arguments after a whole name", {"Cat.Dat", kMarkerUtf8}, "Cat.Dat"},
      {"a code page character", {"caf\u00e9.dat"}, "caf\x82.dat"},
      {"a blank makes it a DOS command line", {"  abcdefgh.xyz " + kMarkerUtf8}, "ABCDEFGH.XY"},
      {"so does the marker", {"a.dat" + kMarkerUtf8}, "A.DAT" + kMarker},
      {"an empty first argument", {"", kMarkerUtf8}, ""},
  };
  for (const NameCase& c : cases) {
    const CommandLine line = ReadCommandLine(c.arguments);
    EXPECT_EQ(line.catalogue_name, c.name) << c.label;
    EXPECT_EQ(line.tail, CommandTail(c.arguments)) << c.label;
  }
}

}  // namespace
}  // namespace quiv
