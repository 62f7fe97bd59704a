#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "console/piped_keys.h"
#include "services/run_time_error.h"
#include "tests/support/key_printing.h"

namespace quiv {
namespace {

// A directory cannot be read (EISDIR): every wait raises, the first and
// the later ones; the non-waiting poll does not.
TEST(PipedKeysPosixTest, ADirectoryRaisesAtEveryWait) {
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  PipedKeys keys(directory);
  EXPECT_THROW(keys.WaitLineKey(), RunTimeError);
  EXPECT_THROW(keys.WaitKey(), RunTimeError);
  EXPECT_EQ(keys.PollKey(), Key());
  ::close(directory);
}

// Input left non-blocking by whoever opened it is waited for all the same.
TEST(PipedKeysPosixTest, NonBlockingInputIsWaitedFor) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  std::thread typist([fd = ends[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
  });
  PipedKeys keys(ends[0]);
  EXPECT_EQ(keys.WaitKey(), Key::Character('x'));
  EXPECT_EQ(keys.WaitKey(), Key());
  typist.join();
  ::close(ends[0]);
}

}  // namespace
}  // namespace quiv
