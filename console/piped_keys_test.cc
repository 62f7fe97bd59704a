#include "console/piped_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "services/run_time_error.h"
#include "tests/support/key_printing.h"

namespace quiv {
namespace {

// A pipe holding `bytes`, its writing end closed: the input ends after them.
int PipeOf(const std::string& bytes) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  if (::write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
  ::close(ends[1]);
  return ends[0];
}

Key Char(char c) { return Key::Character(static_cast<std::uint8_t>(c)); }

// Each byte is its key, without escape sequences or UTF-8: Esc and a letter
// stay two keys, and a byte from 80h up is its code page character. The
// keyboard line takes CR LF as one Enter, a key wait takes one byte.
TEST(PipedKeysTest, LineKeysAndTheEndOfInput) {
  const int fd = PipeOf("a\r\nb\rc\n\x7f\x08\x1bx\t\x82");
  PipedKeys keys(fd);
  EXPECT_EQ(keys.PollKey(), Key());  // polls read nothing
  std::vector<Key> got;
  for (Key key; !(key = keys.WaitLineKey()).none();) got.push_back(key);
  EXPECT_EQ(got, (std::vector<Key>{Char('a'), keys::kEnter, Char('b'), keys::kEnter, Char('c'),
                                   keys::kEnter, keys::kBackspace, keys::kBackspace, keys::kEsc,
                                   Char('x'), keys::kTab, Key::Character(0x82)}));
  EXPECT_EQ(keys.WaitLineKey(), Key());  // the end stays the end
  EXPECT_EQ(keys.WaitKey(), Key());
  ::close(fd);

  const int waited = PipeOf("\r\nx");
  PipedKeys key_waits(waited);
  EXPECT_EQ(key_waits.WaitKey(), keys::kEnter);
  EXPECT_EQ(key_waits.WaitKey(), keys::kEnter);  // the line feed: a byte per key wait
  EXPECT_EQ(key_waits.WaitLineKey(), Char('x'));
  EXPECT_EQ(key_waits.WaitKey(), Key());
  ::close(waited);
}

// Descriptors that cannot be read: a directory (EISDIR) and a descriptor
// open for writing only (EBADF). Every wait raises, the first and the later
// ones; the non-waiting poll does not.
TEST(PipedKeysTest, ReadErrorRaisesAtEveryWait) {
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  const int write_only = ::open("/dev/null", O_WRONLY);
  for (const int fd : {directory, write_only}) {
    ASSERT_GE(fd, 0);
    PipedKeys keys(fd);
    EXPECT_THROW(keys.WaitLineKey(), RunTimeError) << fd;
    EXPECT_THROW(keys.WaitKey(), RunTimeError) << fd;
    EXPECT_EQ(keys.PollKey(), Key());
    ::close(fd);
  }
}

// Input left non-blocking by whoever opened it is waited for all the same.
TEST(PipedKeysTest, NonBlockingInputIsWaitedFor) {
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
