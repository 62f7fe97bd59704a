// The sort's copy of the catalogue to volmark.bak as the screen shows it:
// the line announcing it, then the copy's own line, in the colour in effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/backup_copy.h"
#include "tests/in_process_program.h"

namespace quiv::testing {
namespace {

TEST(BackupCopyLineTest, TheCopiedLineFollowsTheCopyingLineInItsColour) {
  InProcessProgram program;
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 0; i < 10; ++i) records.push_back(DataRecord("ITEM" + std::to_string(9 - i)));
  WriteFile(program.dir() / "VOLMARK.DAT", CatalogueBytes(records));
  ASSERT_EQ(program.Run({"volmark.dat"}), 0);

  EXPECT_EQ(program.Row(7), "Copying VOLMARK.DAT to VOLMARK.BAK (for restoration if needed...)");
  EXPECT_EQ(program.Row(8), kCopiedLine);
  EXPECT_EQ(program.Row(8), "        1 file(s) copied");
  for (int column = 1; column <= 24; ++column) {
    EXPECT_EQ(program.screen().At(8, column).foreground, program.screen().At(7, 1).foreground)
        << column;
  }
  EXPECT_EQ(program.Row(9).substr(0, 29), "Now re-writing sorted file...");
}

}  // namespace
}  // namespace quiv::testing
