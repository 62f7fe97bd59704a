/*
 * Draws a prepared screen on the real console, reads every cell back and compares it with
 * ConsoleCellOf, then checks the cursor after Flush and again after Finish. The window's place is
 * taken once before drawing, and the cell and cursor positions are worked out from it.
 */
#include "console/console_display_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "console/console_cell.h"
#include "console/screen.h"

namespace quiv {
namespace {

// The console's screen buffer, which these tests need: they run in a
// console (see cmake/windows_build.cmake).
HANDLE ConsoleOutput() {
  // CONOUT$ names the console itself, so this works even when standard output is redirected. Read
  // access is needed for reading the cells back.
  return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

SMALL_RECT WindowOf(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  EXPECT_TRUE(::GetConsoleScreenBufferInfo(output, &info));
  return info.srWindow;
}

TEST(ConsoleDisplayWindowsTest, TheScreensCellsStandInTheWindowWithTheirAttributes) {
  const HANDLE output = ConsoleOutput();
  ASSERT_NE(output, INVALID_HANDLE_VALUE) << "no console";
  const SMALL_RECT window = WindowOf(output);
  // A smaller window would clip the drawing, leaving cells that the loop below reads but the
  // display never wrote.
  ASSERT_GE(window.Right - window.Left + 1, Screen::kColumns);
  ASSERT_GE(window.Bottom - window.Top + 1, Screen::kRows);

  Screen screen;
  screen.SetColour(14);
  screen.MoveCursor(3, 78);
  screen.Print("\xB0-\xB0 end");  // wraps onto row 4
  screen.SetColour(9);
  screen.MoveCursor(25, 1);
  screen.Print("\x01\xDB\x00");
  // This move comes last because it sets the cursor position checked after the flush: 1-based
  // column 40 and row 12 become offsets 39 and 11 from the window's corner.
  screen.MoveCursor(12, 40);
  ConsoleDisplay display(output);
  display.Flush(screen);
  ASSERT_EQ(display.write_error(), 0);

  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      CHAR_INFO shown{};
      const auto x = static_cast<SHORT>(window.Left + column - 1);
      const auto y = static_cast<SHORT>(window.Top + row - 1);
      // Both corners are inclusive, so this region is one cell. The read call writes the region
      // back, hence a new one each time.
      SMALL_RECT one{x, y, x, y};
      ASSERT_TRUE(::ReadConsoleOutputW(output, &shown, COORD{1, 1}, COORD{0, 0}, &one));
      const ConsoleCell expected = ConsoleCellOf(screen.At(row, column));
      ASSERT_EQ(shown.Char.UnicodeChar, expected.character) << row << "," << column;
      ASSERT_EQ(shown.Attributes, expected.attribute) << row << "," << column;
    }
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(output, &info));
  EXPECT_EQ(info.dwCursorPosition.X, window.Left + 39);
  EXPECT_EQ(info.dwCursorPosition.Y, window.Top + 11);

  // The end: the cursor on a fresh line below row 25, the lowest shown.
  display.Finish(screen);
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(output, &info));
  EXPECT_EQ(info.dwCursorPosition.X, 0);
  // With the window at the top of a 25-row buffer, the line end scrolls and the cursor stays on
  // row 24; in a taller buffer it moves to row 25.
  EXPECT_EQ(info.dwCursorPosition.Y, std::min<int>(window.Top + Screen::kRows, info.dwSize.Y - 1));
  ::CloseHandle(output);
}

}  // namespace
}  // namespace quiv
