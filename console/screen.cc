#include "console/screen.h"

#include <algorithm>

#include "services/run_time_error.h"

namespace quiv {

namespace {

bool InTextArea(int row) { return row >= 1 && row <= Screen::kTextAreaRows; }

// The bytes that printing acts on instead of showing them as glyphs.
enum ControlCode : std::uint8_t {
  kBell = 7,
  kTab = 9,
  kLineFeed = 10,
  kHome = 11,
  kFormFeed = 12,
  kCarriageReturn = 13,
  kCursorRight = 28,
  kCursorLeft = 29,
  kCursorUp = 30,
  kCursorDown = 31,
};

// Tab stops stand every eight columns.
constexpr int kTabWidth = 8;

}  // namespace

Screen::Screen() { cells_.fill(BlankCell()); }

void Screen::Clear() {
  cells_.fill(BlankCell());
  row_ = 1;
  column_ = 1;
}

void Screen::SetColour(int foreground) { foreground_ = foreground & 15; }

void Screen::MoveCursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    Fail("cursor position out of range");
  }
  row_ = row;
  column_ = column;
}

void Screen::Print(const Text& item) {
  const int left = kColumns + 1 - column_;
  if (static_cast<long>(item.size()) > left && column_ != 1) LineEnd();
  for (const char character : item) {
    const auto byte = static_cast<std::uint8_t>(character);
    if (!Control(byte)) PutGlyph(byte);
  }
}

bool Screen::Control(std::uint8_t byte) {
  switch (byte) {
    case kBell:
      ++bells_;
      return true;
    case kTab:
      do {
        PutGlyph(' ');
      } while ((column_ - 1) % kTabWidth != 0);
      return true;
    case kLineFeed:
    case kCarriageReturn:
      LineEnd();
      return true;
    case kHome:
      row_ = 1;
      column_ = 1;
      return true;
    case kFormFeed:
      Clear();
      return true;
    case kCursorRight:
      if (column_ < kColumns) {
        ++column_;
      } else if (InTextArea(row_ + 1)) {
        ++row_;
        column_ = 1;
      }
      return true;
    case kCursorLeft:
      if (column_ > kColumns) {
        column_ = kColumns;
      } else if (column_ > 1) {
        --column_;
      } else if (InTextArea(row_ - 1)) {
        --row_;
        column_ = kColumns;
      }
      return true;
    case kCursorUp:
      if (InTextArea(row_ - 1)) --row_;
      return true;
    case kCursorDown:
      if (InTextArea(row_ + 1)) ++row_;
      return true;
    default:
      return false;
  }
}

void Screen::LineEnd() {
  column_ = 1;
  if (row_ <= kTextAreaRows - 1) {
    ++row_;
  } else {
    ScrollTextArea();
    row_ = kTextAreaRows;
  }
}

void Screen::ScrollTextArea() {
  std::copy(cells_.begin() + kColumns, cells_.begin() + kTextAreaRows * kColumns, cells_.begin());
  std::fill(cells_.begin() + (kTextAreaRows - 1) * kColumns,
            cells_.begin() + kTextAreaRows * kColumns, BlankCell());
}

int Screen::TakeBells() {
  int bells = bells_;
  bells_ = 0;
  return bells;
}

}  // namespace quiv
