/*
 * Runs every sample text through all three tests, so a row also shows that one mark does not set
 * off the test for another.
 */
#include "catalog/marks.h"

#include <gtest/gtest.h>

namespace quiv {
namespace {

struct MarkCase {
  const char* what;
  Text text;
  bool control;
  bool deleted;
  bool ends;
};

TEST(Marks, RecognisedAnywhereAndOnlyWhole) {
  // 75 letters push a three-byte mark to columns 76-78, the last ones of a full record text.
  const Text lead = Text(75, 'A');
  // A hex escape takes in every hex digit that follows it, so a letter from A to F right after a
  // mark must go into a separate literal.
  const MarkCase cases[] = {
      {"empty text", "", false, false, false},
      {"ordinary record", "APPLE       ", false, false, false},
      {"blank first column", " APPLE", false, false, true},
      {"a single blank", " ", false, false, true},
      {"tab is not a blank", "\tAPPLE", false, false, false},
      {"control mark at 70-72", Text(69, 'x') + "\xB0\xB0\xB0" + "xxxxxx", true, false, false},
      {"control mark at the start", "\xB0\xB0\xB0 101", true, false, false},
      {"two light shades only", "\xB0\xB0 \xB0", false, false, false},
      {"delete mark at 76-78", lead + "\xB1\xB1\xB1", false, true, false},
      {"delete mark at the start", "\xB1\xB1\xB1 APPLE", false, true, false},
      {"two medium shades only", lead + "\xB1\xB1", false, false, false},
      {"mixed shades", "\xB0\xB1\xB0\xB1\xB1\xB0", false, false, false},
      {"both marks, blank first", " \xB1\xB1\xB1\xB0\xB0\xB0", true, true, true},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HasControlMark(c.text), c.control);
    EXPECT_EQ(HasDeleteMark(c.text), c.deleted);
    EXPECT_EQ(EndsTheData(c.text), c.ends);
  }
}

}  // namespace
}  // namespace quiv
