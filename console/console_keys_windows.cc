#include "console/console_keys_windows.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "console/console_key_event.h"
#include "console/host_session_windows.h"
#include "services/run_time_error.h"
#include "services/system_errors_windows.h"

namespace quiv {

namespace {

// The console's numbers as this program's key decoding names them.
static_assert(console_keys::kModifierRightAlt == RIGHT_ALT_PRESSED);
static_assert(console_keys::kModifierLeftAlt == LEFT_ALT_PRESSED);
static_assert(console_keys::kModifierRightCtrl == RIGHT_CTRL_PRESSED);
static_assert(console_keys::kModifierLeftCtrl == LEFT_CTRL_PRESSED);
static_assert(console_keys::kModifierShift == SHIFT_PRESSED);
static_assert(console_keys::kVirtualCancel == VK_CANCEL);
static_assert(console_keys::kVirtualBack == VK_BACK && console_keys::kVirtualTab == VK_TAB);
static_assert(console_keys::kVirtualReturn == VK_RETURN);
static_assert(console_keys::kVirtualShift == VK_SHIFT);
static_assert(console_keys::kVirtualControl == VK_CONTROL && console_keys::kVirtualMenu == VK_MENU);
static_assert(console_keys::kVirtualEscape == VK_ESCAPE);
static_assert(console_keys::kVirtualPrior == VK_PRIOR && console_keys::kVirtualNext == VK_NEXT);
static_assert(console_keys::kVirtualEnd == VK_END && console_keys::kVirtualHome == VK_HOME);
static_assert(console_keys::kVirtualLeft == VK_LEFT && console_keys::kVirtualUp == VK_UP);
static_assert(console_keys::kVirtualRight == VK_RIGHT && console_keys::kVirtualDown == VK_DOWN);
static_assert(console_keys::kVirtualInsert == VK_INSERT);
static_assert(console_keys::kVirtualDelete == VK_DELETE);
static_assert(console_keys::kVirtualF1 == VK_F1 && console_keys::kVirtualF12 == VK_F12);

// How many events one read takes at most.
constexpr DWORD kEventsPerRead = 64;
// The scan codes of the Break key and of the C key, for the key events made
// of Ctrl-Break and of a Ctrl-C that came as a control event.
constexpr WORD kBreakScanCode = 70;
constexpr WORD kLetterCScanCode = 46;
// The character that Ctrl-C types.
constexpr WCHAR kCtrlCCharacter = 3;

// The console input that Ctrl-C and Ctrl-Break are put into as keys; null
// while no console keys live.
std::atomic<HANDLE> break_input{nullptr};

// Ctrl-Break, and Ctrl-C when it comes as a control event all the same (sent
// by another program, or by a console on a terminal that turns the key into
// an interrupt), as keys: written into the console's input as the key events
// the key decoding makes Ctrl-Break and Ctrl-C of, which also wakes a wait.
BOOL WINAPI OnBreak(DWORD event) {
  const HANDLE input = break_input.load();
  if ((event != CTRL_BREAK_EVENT && event != CTRL_C_EVENT) || input == nullptr) return FALSE;
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
  if (event == CTRL_BREAK_EVENT) {
    record.Event.KeyEvent.wVirtualKeyCode = VK_CANCEL;
    record.Event.KeyEvent.wVirtualScanCode = kBreakScanCode;
  } else {
    record.Event.KeyEvent.wVirtualKeyCode = 'C';
    record.Event.KeyEvent.wVirtualScanCode = kLetterCScanCode;
    record.Event.KeyEvent.uChar.UnicodeChar = kCtrlCCharacter;
  }
  DWORD written = 0;
  return ::WriteConsoleInputW(input, &record, 1, &written) && written == 1;
}

ConsoleKeyEvent EventOf(const KEY_EVENT_RECORD& record) {
  return ConsoleKeyEvent{record.bKeyDown != FALSE, record.wVirtualKeyCode, record.wVirtualScanCode,
                         static_cast<char16_t>(record.uChar.UnicodeChar), record.dwControlKeyState};
}

}  // namespace

ConsoleKeys::ConsoleKeys(void* input) : input_(input) {
  break_input.store(static_cast<HANDLE>(input));
  ::SetConsoleCtrlHandler(OnBreak, TRUE);
}

ConsoleKeys::~ConsoleKeys() {
  ::SetConsoleCtrlHandler(OnBreak, FALSE);
  break_input.store(nullptr);
}

bool ConsoleKeys::ReadWaiting() {
  if (!failure_.empty()) return false;
  const auto input = static_cast<HANDLE>(input_);
  for (;;) {
    DWORD waiting = 0;
    if (!::GetNumberOfConsoleInputEvents(input, &waiting)) break;
    if (waiting == 0) return true;
    // No more than wait, so that the read never blocks.
    std::array<INPUT_RECORD, kEventsPerRead> records;
    DWORD got = 0;
    if (!::ReadConsoleInputW(input, records.data(), std::min(waiting, kEventsPerRead), &got)) break;
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) RequestRedraw();
      if (record.EventType != KEY_EVENT) continue;
      const Key key = KeyOfEvent(EventOf(record.Event.KeyEvent));
      if (key.none()) continue;
      const WORD repeats = std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1);
      for (WORD n = 0; n < repeats; ++n) queue_.push_back(key);
    }
  }
  failure_ = std::string("cannot read it: ") + std::strerror(ErrnoOfWindowsError(::GetLastError()));
  return false;
}

Key ConsoleKeys::PollKey() {
  if (queue_.empty()) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_check_ < kCheckInterval) return Key();
    last_check_ = now;
    ReadWaiting();
    if (idle_hook_) idle_hook_();
    if (queue_.empty()) return Key();
  }
  const Key key = queue_.front();
  queue_.pop_front();
  return key;
}

Key ConsoleKeys::WaitKey() {
  while (queue_.empty()) {
    if (!failure_.empty()) Fail(kStandardInputName, failure_);
    const DWORD woken =
        ::WaitForSingleObject(static_cast<HANDLE>(input_), static_cast<DWORD>(kIdleWake.count()));
    if (woken == WAIT_FAILED) {
      failure_ =
          std::string("cannot read it: ") + std::strerror(ErrnoOfWindowsError(::GetLastError()));
      continue;
    }
    ReadWaiting();
    if (queue_.empty() && idle_hook_) idle_hook_();
  }
  const Key key = queue_.front();
  queue_.pop_front();
  return key;
}

}  // namespace quiv
