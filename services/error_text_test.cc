#include "services/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace quiv {
namespace {

// The runtime's words for its own errors, the program's for its own, which
// no errno value takes.
TEST(ErrorTextTest, TheRuntimesTextOrTheProgramsOwn) {
  for (const int error : {ENOENT, EACCES, EBUSY, EIO}) {
    EXPECT_EQ(ErrorText(error), std::strerror(error));
  }
  EXPECT_EQ(ErrorText(kHeldByAnotherProgram), "another program holds it open");
  EXPECT_NE(std::strerror(kHeldByAnotherProgram), ErrorText(kHeldByAnotherProgram));
}

}  // namespace
}  // namespace quiv
