#include "console/piped_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/run_time_error.h"
#include "tests/support/key_printing.h"
#include "tests/support/test_pipe.h"

namespace quiv {
namespace {

Key Char(char c) { return Key::Character(static_cast<std::uint8_t>(c)); }

// Each byte is its key, without escape sequences or UTF-8: Esc and a letter
// stay two keys, and a byte from 80h up is its code page character. The
// keyboard line takes CR LF as one Enter, a key wait takes one byte.
TEST(PipedKeysTest, LineKeysAndTheEndOfInput) {
  testing::TestPipe line;
  ASSERT_TRUE(line.ok());
  testing::FillAndEnd(line, "a\r\nb\rc\n\x7f\x08\x1bx\t\x82");
  PipedKeys keys(line.read_end());
  EXPECT_EQ(keys.PollKey(), Key());  // polls read nothing
  std::vector<Key> got;
  for (Key key; !(key = keys.WaitLineKey()).none();) got.push_back(key);
  EXPECT_EQ(got, (std::vector<Key>{Char('a'), keys::kEnter, Char('b'), keys::kEnter, Char('c'),
                                   keys::kEnter, keys::kBackspace, keys::kBackspace, keys::kEsc,
                                   Char('x'), keys::kTab, Key::Character(0x82)}));
  EXPECT_EQ(keys.WaitLineKey(), Key());  // the end stays the end
  EXPECT_EQ(keys.WaitKey(), Key());

  testing::TestPipe waited;
  ASSERT_TRUE(waited.ok());
  testing::FillAndEnd(waited, "\r\nx");
  PipedKeys key_waits(waited.read_end());
  EXPECT_EQ(key_waits.WaitKey(), keys::kEnter);
  EXPECT_EQ(key_waits.WaitKey(), keys::kEnter);  // the line feed: a byte per key wait
  EXPECT_EQ(key_waits.WaitLineKey(), Char('x'));
  EXPECT_EQ(key_waits.WaitKey(), Key());
}

// A descriptor that cannot be read: a pipe's writing end. Every wait
// raises, the first and the later ones; the non-waiting poll does not.
TEST(PipedKeysTest, ReadErrorRaisesAtEveryWait) {
  testing::TestPipe pipe;
  ASSERT_TRUE(pipe.ok());
  PipedKeys keys(pipe.write_end());
  EXPECT_THROW(keys.WaitLineKey(), RunTimeError);
  EXPECT_THROW(keys.WaitKey(), RunTimeError);
  EXPECT_EQ(keys.PollKey(), Key());
}

}  // namespace
}  // namespace quiv
