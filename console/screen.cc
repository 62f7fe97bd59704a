#include "console/screen.h"

#include <algorithm>
#include <cassert>

#include "services/run_time_error.h"

namespace quiv {

namespace {

bool InTextArea(int row) { return row >= 1 && row <= Screen::kTextAreaRows; }

}  // namespace

Screen::Screen() { cells_.fill(BlankCell()); }

Cell Screen::BlankCell() const {
  return Cell{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
}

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
  for (unsigned char byte : item) {
    switch (byte) {
      case 7:
      case 9:
      case 10:
      case 11:
      case 12:
      case 13:
      case 28:
      case 29:
      case 30:
      case 31:
        Control(byte);
        break;
      default:
        PutGlyph(byte);
    }
  }
}

void Screen::PutGlyph(std::uint8_t byte) {
  if (column_ > kColumns) LineEnd();
  Cell& cell = cells_[Index(row_, column_)];
  cell = BlankCell();
  cell.byte = byte;
  ++column_;
}

void Screen::Control(std::uint8_t byte) {
  switch (byte) {
    case 7:
      ++bells_;
      break;
    case 9:
      do {
        PutGlyph(' ');
      } while ((column_ - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      LineEnd();
      break;
    case 11:
      row_ = 1;
      column_ = 1;
      break;
    case 12:
      Clear();
      break;
    case 28:  // right
      if (column_ < kColumns) {
        ++column_;
      } else if (InTextArea(row_ + 1)) {
        ++row_;
        column_ = 1;
      }
      break;
    case 29:  // left
      if (column_ > kColumns) {
        column_ = kColumns;
      } else if (column_ > 1) {
        --column_;
      } else if (InTextArea(row_ - 1)) {
        --row_;
        column_ = kColumns;
      }
      break;
    case 30:  // up
      if (InTextArea(row_ - 1)) --row_;
      break;
    case 31:  // down
      if (InTextArea(row_ + 1)) ++row_;
      break;
    default:
      assert(false);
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
