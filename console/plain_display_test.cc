#include "console/plain_display.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "tests/support/test_pipe.h"

namespace quiv {
namespace {

// The final screen's text is written once; a write that fails is kept as
// its error (here: the reading end of a pipe, which takes no write).
TEST(PlainDisplayTest, FinalScreenIsWrittenOrItsFailureKept) {
  Screen screen;
  screen.PrintLine(Text("QUIV"));

  testing::TestPipe pipe;
  ASSERT_TRUE(pipe.ok());
  PlainDisplay shown(pipe.write_end());
  shown.Finish(screen);
  pipe.CloseWriteEnd();
  EXPECT_EQ(pipe.ReadSome(), "QUIV\n");
  EXPECT_EQ(shown.write_error(), 0);

  PlainDisplay failing(pipe.read_end());
  failing.Finish(screen);
  EXPECT_NE(failing.write_error(), 0);
}

}  // namespace
}  // namespace quiv
