#include "console/terminal_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "services/run_time_error.h"
#include "tests/support/key_printing.h"

namespace quiv {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal that is nobody's controlling terminal: closing its
// master hangs the terminal up without a signal, so the reader sees it. It
// starts raw, so that typed bytes can be read at once.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    termios settings{};
    if (terminal_ >= 0 && ::tcgetattr(terminal_, &settings) == 0) {
      ::cfmakeraw(&settings);
      ::tcsetattr(terminal_, TCSANOW, &settings);
    }
  }
  ~PseudoTerminal() {
    CloseMaster();
    if (terminal_ >= 0) ::close(terminal_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int terminal() const { return terminal_; }
  bool open() const { return master_ >= 0 && terminal_ >= 0; }

  // Types `bytes` and returns once they can be read on the terminal side.
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd readable{terminal_, POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 5000), 1);
  }
  // The hang-up.
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
};

class TerminalKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty_.open()) GTEST_SKIP() << "no pseudo-terminal";
  }
  PseudoTerminal pty_;
};

// Keys typed before the reader starts are kept; each poll takes one of them,
// the oldest, and a poll with none waiting finds none.
TEST_F(TerminalKeysTest, KeysTypedAheadAreTakenOnePerPoll) {
  pty_.Type("ab\x1b[A");
  TerminalKeys keys(pty_.terminal(), KeyDecoder());
  EXPECT_EQ(keys.PollKey(), Key::Character('a'));
  EXPECT_EQ(keys.PollKey(), Key::Character('b'));
  EXPECT_EQ(keys.PollKey(), keys::kUp);
  EXPECT_EQ(keys.PollKey(), Key());
}

// Polls ask the terminal at most every kCheckInterval: a key that arrives
// after a poll is seen by the first poll once that time has passed, and by
// the first poll after a wait at once.
TEST_F(TerminalKeysTest, KeyIsSeenByThePollAfterTheCheckInterval) {
  TerminalKeys keys(pty_.terminal(), KeyDecoder());
  EXPECT_EQ(keys.PollKey(), Key());
  pty_.Type("x");
  std::this_thread::sleep_for(TerminalKeys::kCheckInterval + 500us);
  EXPECT_EQ(keys.PollKey(), Key::Character('x'));

  pty_.Type("a");
  EXPECT_EQ(keys.WaitKey(), Key::Character('a'));
  pty_.Type("b");
  EXPECT_EQ(keys.PollKey(), Key::Character('b'));
}

// Dense polls read the clock only every so many: a key that arrives after a
// pause is seen within the polls that may be skipped, never later.
TEST_F(TerminalKeysTest, AfterDensePollsAKeyIsSeenWithinThePollsSkipped) {
  TerminalKeys keys(pty_.terminal(), KeyDecoder());
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(keys.PollKey(), Key());
  pty_.Type("x");
  std::this_thread::sleep_for(TerminalKeys::kCheckInterval + 500us);
  int polls = 1;
  while (keys.PollKey() == Key()) {
    ASSERT_LE(++polls, TerminalKeys::kMostPollsSkipped + 1) << "the key was not seen";
  }
}

// After a hang-up the keys read before it are still taken, by polls and
// waits alike; then polls find no key and waits raise, again and again.
TEST_F(TerminalKeysTest, HangUpAfterTheKeysTypedRaisesInWaitsOnly) {
  pty_.Type("ab\x1b");
  TerminalKeys keys(pty_.terminal(), KeyDecoder());
  EXPECT_EQ(keys.PollKey(), Key::Character('a'));
  pty_.CloseMaster();
  EXPECT_EQ(keys.WaitKey(), Key::Character('b'));
  EXPECT_EQ(keys.PollKey(), keys::kEsc);  // the lone Esc held at the hang-up
  EXPECT_EQ(keys.PollKey(), Key());
  EXPECT_THROW(keys.WaitKey(), RunTimeError);
  EXPECT_THROW(keys.WaitLineKey(), RunTimeError);
  EXPECT_EQ(keys.PollKey(), Key());
}

// A wait under way when the terminal hangs up raises instead of waiting on.
TEST_F(TerminalKeysTest, HangUpDuringAWaitRaises) {
  TerminalKeys keys(pty_.terminal(), KeyDecoder());
  std::thread hang_up([this] {
    std::this_thread::sleep_for(20ms);
    pty_.CloseMaster();
  });
  EXPECT_THROW(keys.WaitLineKey(), RunTimeError);
  hang_up.join();
}

}  // namespace
}  // namespace quiv
