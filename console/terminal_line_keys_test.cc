#include "console/terminal_line_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "services/run_time_error.h"
#include "tests/support/key_printing.h"

namespace quiv {
namespace {

// A pseudo-terminal in its usual line mode: what the test types on the
// master side reaches the program's side a line at a time, edited.
struct LineTerminal {
  LineTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    termios settings{};
    ::tcgetattr(terminal, &settings);
    settings.c_lflag |= ICANON;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(terminal, TCSANOW, &settings);
  }
  ~LineTerminal() {
    if (terminal >= 0) ::close(terminal);
    if (master >= 0) ::close(master);
  }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int master = -1;
  int terminal = -1;
};

Key Char(char c) { return Key::Character(static_cast<std::uint8_t>(c)); }

// A key wait takes a whole line, its first byte the key, so the next wait
// starts on a new line; the keyboard line takes byte by byte, the terminal's
// own editing done (the erased letter never arrives). The question's hook
// runs only before a line is needed, not for every key of it.
TEST(TerminalLineKeysTest, AKeyWaitTakesALineAndTheKeyboardLineItsBytes) {
  LineTerminal terminal;
  ASSERT_GE(terminal.terminal, 0);
  TerminalLineKeys keys(terminal.terminal);
  int questions = 0;
  keys.SetLineStartHook([&questions] { ++questions; });
  EXPECT_EQ(keys.PollKey(), Key());

  terminal.Type("yes please\n");
  EXPECT_EQ(keys.WaitKey(), Char('y'));
  EXPECT_EQ(questions, 1);

  terminal.Type("lisx\x7ft\tz\n");
  std::vector<Key> got;
  for (Key key; (key = keys.WaitLineKey()) != keys::kEnter;) got.push_back(key);
  EXPECT_EQ(got,
            (std::vector<Key>{Char('l'), Char('i'), Char('s'), Char('t'), keys::kTab, Char('z')}));
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(keys.PollKey(), Key());

  terminal.Type("\n");
  EXPECT_EQ(keys.WaitKey(), keys::kEnter);  // an empty line
  EXPECT_EQ(questions, 3);
}

// The end of the terminal's input (Ctrl-D) never makes half-typed text an
// answer: the keyboard line raises, and so does every later one, while a
// key wait simply ends. The question is not asked again half way through a
// line, and the end is told once.
TEST(TerminalLineKeysTest, TheEndOfInputEndsAKeyWaitAndFailsTheKeyboardLine) {
  LineTerminal terminal;
  ASSERT_GE(terminal.terminal, 0);
  TerminalLineKeys keys(terminal.terminal);
  int questions = 0;
  keys.SetLineStartHook([&questions] { ++questions; });
  std::vector<bool> ends;  // mid_line of each end told
  keys.SetInputEndHook([&ends](bool mid_line) { ends.push_back(mid_line); });
  terminal.Type("li\x04");  // Ctrl-D hands over "li" without a line end
  EXPECT_EQ(keys.WaitLineKey(), Char('l'));
  EXPECT_EQ(keys.WaitLineKey(), Char('i'));
  terminal.Type("\x04");  // at the start of what is left: the end
  EXPECT_THROW(keys.WaitLineKey(), RunTimeError);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(keys.WaitKey(), Key());
  EXPECT_THROW(keys.WaitLineKey(), RunTimeError);
  EXPECT_EQ(ends, std::vector<bool>{true});  // told once, half way through "li"
}

}  // namespace
}  // namespace quiv
