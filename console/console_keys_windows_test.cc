#include "console/console_keys_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "console/host_session.h"
#include "tests/support/key_printing.h"

namespace quiv {
namespace {

// The console's input, which these tests need: they run in a console (see
// cmake/windows_build.cmake). Raw as the program reads it while it lives.
class ConsoleInput {
 public:
  ConsoleInput()
      : handle_(::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr)) {
    ::GetConsoleMode(handle_, &mode_);
    ::SetConsoleMode(handle_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    ::FlushConsoleInputBuffer(handle_);
  }
  ~ConsoleInput() {
    ::SetConsoleMode(handle_, mode_);
    ::CloseHandle(handle_);
  }
  HANDLE handle() const { return handle_; }

  void Put(bool pressed, WORD virtual_key, wchar_t character, DWORD modifiers,
           WORD repeats = 1) const {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = pressed;
    record.Event.KeyEvent.wRepeatCount = repeats;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = modifiers;
    Write(record);
  }
  void PutResize() const {
    INPUT_RECORD record{};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    record.Event.WindowBufferSizeEvent.dwSize = COORD{100, 40};
    Write(record);
  }

 private:
  void Write(const INPUT_RECORD& record) const {
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputW(handle_, &record, 1, &written));
  }

  HANDLE handle_;
  DWORD mode_ = 0;
};

TEST(ConsoleKeysWindowsTest, KeyEventsAreReadAsTheProgramsKeys) {
  ConsoleInput input;
  ASSERT_NE(input.handle(), INVALID_HANDLE_VALUE) << "no console";
  ConsoleKeys keys(input.handle());
  TakeRedrawRequest();
  EXPECT_EQ(keys.PollKey(), Key());

  input.Put(true, VK_F1, 0, 0);
  input.Put(false, VK_F1, 0, 0);
  input.Put(true, 'A', L'a', 0, 3);  // held: three of it
  input.Put(true, VK_SHIFT, 0, SHIFT_PRESSED);
  input.PutResize();
  input.Put(true, VK_ESCAPE, 0, 0);
  input.Put(true, 'Q', L'q', LEFT_ALT_PRESSED);
  input.Put(true, 'C', 3, LEFT_CTRL_PRESSED);
  std::vector<Key> read;
  for (int n = 0; n < 7; ++n) read.push_back(keys.WaitKey());
  const std::vector<Key> expected = {keys::kF1,           Key::Character('a'), Key::Character('a'),
                                     Key::Character('a'), keys::kEsc,          Key::Extended(16),
                                     keys::kCtrlC};
  EXPECT_EQ(read, expected);
  EXPECT_TRUE(TakeRedrawRequest()) << "the size change asks for a redraw";
  EXPECT_EQ(keys.PollKey(), Key());
}

// A Ctrl-C that comes as a control event while the keys live is the key,
// which breaks off the keyboard line, not the end of the run. (Wine sends no
// Ctrl-Break event to a whole console, so that one is not generated here.)
TEST(ConsoleKeysWindowsTest, ControlEventOfCtrlCIsReadAsTheKey) {
  ConsoleInput input;
  ASSERT_NE(input.handle(), INVALID_HANDLE_VALUE) << "no console";
  ConsoleKeys keys(input.handle());
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  EXPECT_EQ(keys.WaitKey(), keys::kCtrlC);
}

}  // namespace
}  // namespace quiv
