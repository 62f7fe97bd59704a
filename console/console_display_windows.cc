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

// Where the screen's top left stands in the console's buffer: the top left
// of its window.
bool WindowOrigin(HANDLE output, COORD& origin, SHORT& buffer_rows) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return false;
  origin = COORD{info.srWindow.Left, info.srWindow.Top};
  buffer_rows = info.dwSize.Y;
  return true;
}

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
  COORD origin{};
  SHORT buffer_rows = 0;
  if (!WindowOrigin(output, origin, buffer_rows)) {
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
  SMALL_RECT region{origin.X, origin.Y, static_cast<SHORT>(origin.X + kColumns - 1),
                    static_cast<SHORT>(origin.Y + kRows - 1)};
  if (!::WriteConsoleOutputW(output, cells.data(), COORD{kColumns, kRows}, COORD{0, 0}, &region)) {
    NoteWriteError(ErrnoOfWindowsError(::GetLastError()));
    return;
  }
  // Column 81 (a full row) has its cursor on the row's last cell.
  const int column = std::min(screen.column(), Screen::kColumns);
  const COORD cursor{
      static_cast<SHORT>(origin.X + column - 1),
      static_cast<SHORT>(std::min<int>(origin.Y + screen.row() - 1, buffer_rows - 1))};
  ::SetConsoleCursorPosition(output, cursor);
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
  COORD origin{};
  SHORT buffer_rows = 0;
  if (!WindowOrigin(output, origin, buffer_rows)) return;
  const int last = LastShownRow(screen);
  const auto row =
      static_cast<SHORT>(std::min<int>(origin.Y + std::max(last, 1) - 1, buffer_rows - 1));
  ::SetConsoleCursorPosition(output, COORD{0, row});
  if (last == 0) return;
  // A line end from the lowest row shown: the console scrolls its buffer
  // when that row is its last.
  DWORD written = 0;
  if (!::WriteConsoleW(output, L"\r\n", 2, &written, nullptr))
    NoteWriteError(ErrnoOfWindowsError(::GetLastError()));
}

}  // namespace quiv
