#include "console/console_display_windows.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string>

#include "console/console_cell.h"
#include "console/host_session.h"
#include "console/screen_text.h"
#include "services/system_errors_windows.h"

namespace quiv {

namespace {

constexpr auto kRows = static_cast<SHORT>(Screen::kRows);
constexpr auto kColumns = static_cast<SHORT>(Screen::kColumns);

// The part of the console's buffer that its window shows, where the
// screen's top left stands.
bool Window(HANDLE output, SMALL_RECT& window) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return false;
  window = info.srWindow;
  return true;
}

// How many of the screen's rows or columns the window shows from `first`
// to `last`: at most the screen's.
int Shown(SHORT first, SHORT last, int most) { return std::clamp(last - first + 1, 1, most); }

}  // namespace

void ConsoleDisplay::Changed(const Screen& screen) {
  held_ = &screen;
  if (std::chrono::steady_clock::now() - last_draw_ >= kBatchInterval) Draw(screen);
}

void ConsoleDisplay::Flush(const Screen& screen) { Draw(screen); }

void ConsoleDisplay::CatchUp() {
  if (held_ == nullptr) return;
  if (std::chrono::steady_clock::now() - last_draw_ >= kBatchInterval) Draw(*held_);
}

void ConsoleDisplay::Draw(const Screen& screen) {
  held_ = nullptr;
  last_draw_ = std::chrono::steady_clock::now();
  if (write_error() != 0) return;
  // The whole screen is written each time, so a size change needs nothing
  // more than the request taken.
  TakeRedrawRequest();
  const auto output = static_cast<HANDLE>(output_);
  SMALL_RECT window{};
  if (!Window(output, window)) {
    NoteWriteError(ErrnoOfWindowsError(::GetLastError()));
    return;
  }
  std::array<CHAR_INFO, Screen::kRows * Screen::kColumns> cells;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const ConsoleCell cell = ConsoleCellOf(screen.At(row, column));
      CHAR_INFO& out = cells[static_cast<std::size_t>((row - 1) * Screen::kColumns + column - 1)];
      out.Char.UnicodeChar = static_cast<WCHAR>(cell.character);
      out.Attributes = cell.attribute;
    }
  }
  // A window smaller than the screen shows what fits, clipped; nothing is
  // written outside it.
  const int rows = Shown(window.Top, window.Bottom, Screen::kRows);
  const int columns = Shown(window.Left, window.Right, Screen::kColumns);
  SMALL_RECT region{window.Left, window.Top, static_cast<SHORT>(window.Left + columns - 1),
                    static_cast<SHORT>(window.Top + rows - 1)};
  if (!::WriteConsoleOutputW(output, cells.data(), COORD{kColumns, kRows}, COORD{0, 0}, &region)) {
    NoteWriteError(ErrnoOfWindowsError(::GetLastError()));
    return;
  }
  // Where an ending event puts the cursor: below what the window now shows.
  HoldLastShownRow(std::min(LastShownRow(screen), rows));
  // Column 81 (a full row) has its cursor on the row's last cell.
  const int row = std::min(screen.row(), rows);
  const int column = std::min({screen.column(), Screen::kColumns, columns});
  ::SetConsoleCursorPosition(output, COORD{static_cast<SHORT>(window.Left + column - 1),
                                           static_cast<SHORT>(window.Top + row - 1)});
}

void ConsoleDisplay::Bell(int count) {
  if (write_error() != 0 || count <= 0) return;
  const std::wstring bells(static_cast<std::size_t>(count), L'\a');
  DWORD written = 0;
  if (!::WriteConsoleW(static_cast<HANDLE>(output_), bells.data(), static_cast<DWORD>(bells.size()),
                       &written, nullptr))
    NoteWriteError(ErrnoOfWindowsError(::GetLastError()));
}

void ConsoleDisplay::Finish(const Screen& screen) {
  Draw(screen);
  if (write_error() != 0) return;
  const auto output = static_cast<HANDLE>(output_);
  SMALL_RECT window{};
  if (!Window(output, window)) return;
  // The start of the line below the lowest row that shows anything, the
  // console scrolling its buffer when that row is its last: whatever comes
  // next covers nothing of the screen.
  const int last = std::min(LastShownRow(screen), Shown(window.Top, window.Bottom, Screen::kRows));
  ::SetConsoleCursorPosition(
      output, COORD{window.Left, static_cast<SHORT>(window.Top + std::max(last, 1) - 1)});
  // The cursor stands on the fresh line (or will, after the line end).
  HoldLastShownRow(kNoShownRow);
  if (last == 0) return;
  DWORD written = 0;
  if (!::WriteConsoleW(output, L"\r\n", 2, &written, nullptr))
    NoteWriteError(ErrnoOfWindowsError(::GetLastError()));
}

}  // namespace quiv
