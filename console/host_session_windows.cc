// The host session on the Windows console: the console's input and output
// modes, text attribute, cursor and output code page are saved when the
// program takes the console and given back on every way out (the orderly
// end, exit(), and a control event that ends the run, which runs the restore
// as its ending hook, the cursor first put on the fresh line below what the
// window shows, as the orderly end leaves it). There is no job control: the
// suspend key is an ordinary key.
#include "console/host_session_windows.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "console/host_session.h"
#include "services/ending_signals.h"

namespace quiv {

namespace {

// What the program changed, and how it was before. Read by the ending hook
// on the control events' thread: each part is published by its flag.
struct HeldConsole {
  std::atomic<bool> installed{false};

  HANDLE input = INVALID_HANDLE_VALUE;
  DWORD input_mode = 0;
  std::atomic<bool> input_held{false};

  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD output_mode = 0;
  WORD attributes = 0;
  CONSOLE_CURSOR_INFO cursor{};
  UINT code_page = 0;
  std::atomic<bool> output_held{false};

  std::atomic<bool> redraw_requested{false};
  std::atomic<int> last_shown_row{kNoShownRow};
};

HeldConsole held;

// The input mode of the run: key events one at a time, Ctrl-C a key, no
// echo, and events for the console's size changes. The extended flags keep
// the console's own Quick Edit setting as it was.
constexpr DWORD kRawInputFlags = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Puts the cursor of `output` at the start of the line below window row
// `row` (1 up; the console scrolling when it is the window's last), or at
// the top left for a blank screen (row 0).
void MoveToFreshLine(HANDLE output, int row) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return;
  const SMALL_RECT& window = info.srWindow;
  ::SetConsoleCursorPosition(
      output, COORD{window.Left, static_cast<SHORT>(window.Top + (row > 0 ? row : 1) - 1)});
  DWORD written = 0;
  if (row > 0) ::WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
}

void GiveConsoleBack() {
  if (held.input_held.exchange(false)) ::SetConsoleMode(held.input, held.input_mode);
  if (held.output_held.exchange(false)) {
    if (const int row = held.last_shown_row.exchange(kNoShownRow); row != kNoShownRow)
      MoveToFreshLine(held.output, row);
    ::SetConsoleMode(held.output, held.output_mode);
    ::SetConsoleTextAttribute(held.output, held.attributes);
    ::SetConsoleCursorInfo(held.output, &held.cursor);
    if (held.code_page != 0) ::SetConsoleOutputCP(held.code_page);
  }
}

}  // namespace

void InstallSignalHandling() {
  if (held.installed.exchange(true)) return;
  SetEndingHook(GiveConsoleBack);
  InstallEndingSignalHandling();
  std::atexit(RestoreTerminal);
}

bool EnterRawMode(int fd) {
  const HANDLE input = HandleOf(fd);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode)) return false;
  held.input = input;
  held.input_mode = mode;
  held.input_held.store(true);
  const DWORD quick_edit = mode & ENABLE_QUICK_EDIT_MODE;
  ::SetConsoleMode(input, kRawInputFlags | quick_edit);
  return true;
}

void HoldTerminalOutput(int fd) {
  const HANDLE output = HandleOf(fd);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (output == INVALID_HANDLE_VALUE || !::GetConsoleMode(output, &held.output_mode) ||
      !::GetConsoleScreenBufferInfo(output, &info))
    return;
  held.output = output;
  held.attributes = info.wAttributes;
  ::GetConsoleCursorInfo(output, &held.cursor);
  held.code_page = ::GetConsoleOutputCP();
  held.output_held.store(true);
}

void HoldLastShownRow(int row) { held.last_shown_row.store(row); }

void RestoreTerminal() { GiveConsoleBack(); }

void SuspendJob() {}

bool TakeRedrawRequest() { return held.redraw_requested.exchange(false); }

void RequestRedraw() { held.redraw_requested.store(true); }

}  // namespace quiv
