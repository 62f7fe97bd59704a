/*
 * Runs Finish into a pipe and into /dev/full, checking the text that arrives and the error number
 * that stays.
 */
#include "console/plain_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/screen.h"

namespace quiv {
namespace {

TEST(PlainDisplayTest, FinalScreenIsWrittenOrItsFailureKept) {
  Screen screen;
  screen.PrintLine(Text("QUIV"));

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  PlainDisplay shown(ends[1]);
  shown.Finish(screen);
  ::close(ends[1]);
  char buffer[64];
  const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
  ::close(ends[0]);
  // One line only: the blank rows below and the blanks right of the text are left out.
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "QUIV\n");
  EXPECT_EQ(shown.write_error(), 0);

  // Opening this device succeeds, but writing to it fails with ENOSPC.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  PlainDisplay failing(full);
  failing.Finish(screen);
  ::close(full);
  EXPECT_EQ(failing.write_error(), ENOSPC);
}

}  // namespace
}  // namespace quiv
