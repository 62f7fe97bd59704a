#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "console/plain_display.h"
#include "console/screen.h"

namespace quiv {
namespace {

// A full device: the write's own error is the one kept.
TEST(PlainDisplayPosixTest, AFullDeviceKeepsNoSpace) {
  Screen screen;
  screen.PrintLine(Text("QUIV"));
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  PlainDisplay failing(full);
  failing.Finish(screen);
  ::close(full);
  EXPECT_EQ(failing.write_error(), ENOSPC);
}

}  // namespace
}  // namespace quiv
