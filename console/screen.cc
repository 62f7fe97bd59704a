/*
 * Applies the printing rules to the cell array. Print writes runs of glyphs straight into the
 * cells and passes control codes to Control; both go down a row through LineEnd, which scrolls
 * when no text row is left below. A full row leaves the cursor at column 81, and the move to the
 * next row waits until something more is printed. Blanks take the colours current at that moment,
 * so scrolling and clearing depend on the last SetColour.
 */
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

// The control codes as a mask: bit n stands for byte n.
constexpr std::uint32_t kControlCodeBits =
    (1u << kBell) | (1u << kTab) | (1u << kLineFeed) | (1u << kHome) | (1u << kFormFeed) |
    (1u << kCarriageReturn) | (1u << kCursorRight) | (1u << kCursorLeft) | (1u << kCursorUp) |
    (1u << kCursorDown);
constexpr int kControlCodeRange = 32;

bool IsControlCode(std::uint8_t byte) {
  // The range test must come first: shifting a 32-bit value by 32 or more is undefined.
  return byte < kControlCodeRange && ((kControlCodeBits >> byte) & 1u) != 0;
}

// Tab stops stand every eight columns.
constexpr int kTabWidth = 8;

}  // namespace

Screen::Screen() { cells_.fill(BlankCell()); }

void Screen::Clear() {
  cells_.fill(BlankCell());
  row_ = 1;
  column_ = 1;
}

// Only the low four bits count: 16 becomes 0.
void Screen::SetColour(int foreground) { foreground_ = foreground & 15; }

void Screen::MoveCursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    Fail("cursor position out of range");
  }
  row_ = row;
  column_ = column;
}

void Screen::Print(const Text& item) {
  // The fit rule: at column 78 three bytes still fit, and an item of four starts on the next row.
  // Control codes count towards the size. At column 1 a new row would gain nothing, so long items
  // just wrap.
  const int left = kColumns + 1 - column_;
  if (static_cast<long>(item.size()) > left && column_ != 1) LineEnd();
  const std::size_t size = item.size();
  std::size_t next = 0;
  while (next < size) {
    const auto byte = static_cast<std::uint8_t>(item[next]);
    if (IsControlCode(byte)) {
      Control(byte);
      ++next;
      continue;
    }
    // The glyphs up to the next control code or the end of the row, each
    // cell written as PutGlyph writes it.
    if (column_ > kColumns) LineEnd();
    const Cell written = BlankCell();
    Cell* cell = &cells_[Index(row_, column_)];
    // At least 1, since column 81 was resolved above, so each pass consumes a byte.
    const std::size_t room = static_cast<std::size_t>(kColumns + 1 - column_);
    const std::size_t first = next;
    while (next < size && next - first < room) {
      const auto glyph = static_cast<std::uint8_t>(item[next]);
      if (IsControlCode(glyph)) break;
      *cell = written;
      cell->byte = glyph;
      ++cell;
      ++next;
    }
    column_ += static_cast<int>(next - first);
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
    case kBell:
      ++bells_;
      break;
    case kTab:
      // Writes at least one blank: column 1 goes to 9, and 9 to 17. From column 73 it fills the
      // row and stops at 81.
      do {
        PutGlyph(' ');
      } while ((column_ - 1) % kTabWidth != 0);
      break;
    case kLineFeed:
    case kCarriageReturn:
      LineEnd();
      break;
    case kHome:
      row_ = 1;
      column_ = 1;
      break;
    case kFormFeed:
      Clear();
      break;
    case kCursorRight:
      if (column_ < kColumns) {
        ++column_;
      } else if (InTextArea(row_ + 1)) {
        ++row_;
        column_ = 1;
      }
      break;
    case kCursorLeft:
      if (column_ > kColumns) {
        column_ = kColumns;
      } else if (column_ > 1) {
        --column_;
      } else if (InTextArea(row_ - 1)) {
        --row_;
        column_ = kColumns;
      }
      break;
    case kCursorUp:
      // Row 25 can be left upwards, but cursor down never enters it from row 24.
      if (InTextArea(row_ - 1)) --row_;
      break;
    case kCursorDown:
      if (InTextArea(row_ + 1)) ++row_;
      break;
    default:
      break;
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
  // Copying forwards is correct for these overlapping ranges because the target starts before the
  // source. Row 25 lies past both ranges and keeps its cells.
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
