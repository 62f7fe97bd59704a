// The 80 x 25 colour text screen held in memory: cells of one code page 437
// byte and one colour, the cursor, the current colour, and the printing rules
// by which printed text moves the cursor, wraps and scrolls. This model is the
// single truth about what the program shows; backends only draw it.
//
// Rows 1-24 scroll, row 25 never does. The cursor column runs 1-81, where 81
// means the row is full and the next glyph goes to the next row.
#ifndef QUIVSORT_CONSOLE_SCREEN_H_
#define QUIVSORT_CONSOLE_SCREEN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/text.h"

namespace quiv {

struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kTextAreaRows = 24;

  // A blank screen in colour 7 on 0, cursor at row 1, column 1.
  Screen();

  // The cell at row 1-25, column 1-80; other positions are not checked.
  Cell At(int row, int column) const {
    const std::size_t at = Index(row, column);
    return Cell{bytes_[at], foregrounds_[at], kBackground};
  }

  int row() const { return row_; }
  int column() const { return column_; }
  int foreground() const { return foreground_; }
  int background() const { return kBackground; }

  // Every cell of all 25 rows becomes a blank in the current colour; the
  // cursor goes to row 1, column 1.
  void Clear();

  // Sets the foreground (0-15) for later output; the background stays.
  void SetColour(int foreground);

  // Puts the cursor at row 1-25, column 1-80. Raises a RunTimeError outside
  // those ranges, leaving the cursor where it was. Inline, as the number of
  // glyphs printed is: the listing moves the cursor for every record.
  void MoveCursor(int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) FailOutOfRange();
    row_ = row;
    column_ = column;
  }

  // Prints `item` as one item by the fit rule and the writing rule, with the
  // active control codes 7, 9, 10, 11, 12, 13 and 28-31. Never fails.
  void Print(std::string_view item);
  // Whether `item` holds no active control code: printed from column 1,
  // one that also fits the row writes its bytes as glyphs and nothing else.
  static bool HoldsGlyphsAlone(std::string_view item);
  // Print, then a line end.
  void PrintLine(std::string_view item) {
    Print(item);
    LineEnd();
  }

  // Column 1 of the next row; from row 24 or 25 rows 1-24 scroll up by one
  // and the cursor row becomes 24.
  void LineEnd();

  // Sounds the bell once; the cursor does not move.
  void SoundBell() { ++bells_; }

  // Number of bells sounded since the last call; resets the count.
  int TakeBells() {
    const int bells = bells_;
    bells_ = 0;
    return bells;
  }

 private:
  // Raises the error of a cursor position out of range.
  [[noreturn]] static void FailOutOfRange();
  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  // Shows `byte` at the cursor in the current colours and moves on, to the
  // next row first when the cursor stands past the last column.
  void PutGlyph(std::uint8_t byte);
  // Shows the `count` glyphs at `glyphs` from the cursor on in the current
  // colours and moves the cursor past them; requires that they fit the row.
  void PutGlyphs(const char* glyphs, std::size_t count);
  // Acts on `byte`, one of the active control codes.
  void Control(std::uint8_t byte);
  void ScrollTextArea();
  // Cells from `from` (an index) on, `count` of them, become blanks in the
  // current colours.
  void BlankCells(std::size_t from, std::size_t count);

  // The background of every cell: the program never sets another, so it
  // is held once instead of in a plane of its own.
  static constexpr std::uint8_t kBackground = 0;

  // The cells, one plane for each of their parts that varies: a run of
  // glyphs printed is one copy and one fill, not a store per part of every
  // cell.
  static constexpr std::size_t kCells = static_cast<std::size_t>(kRows) * kColumns;
  std::array<std::uint8_t, kCells> bytes_;
  std::array<std::uint8_t, kCells> foregrounds_;
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int bells_ = 0;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_SCREEN_H_
