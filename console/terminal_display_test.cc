/*
 * Plays the display's escape streams into a small model of a terminal and compares the model's
 * cells with the screen they were drawn from. One sample screen feeds the tests: it becomes a
 * frame, the frame a stream, and the stream the model's glyphs, colours and cursor. A stream of
 * changes makes sense only on a model that has already taken the full drawing, so that test
 * applies them in order. The last test leaves the model out and watches a real file descriptor
 * instead.
 */
#include "console/terminal_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/screen.h"
#include "services/code_page.h"

namespace quiv {
namespace {

// A small terminal that understands what the display writes: cursor moves,
// SGR colours, clearing and UTF-8 glyphs, with line wrap off. Writing beyond
// the last column is recorded as a fault instead of wrapping.
class VirtualTerminal {
 public:
  struct Shown {
    char32_t glyph = U' ';
    int foreground = -1;  // SGR numbers; -1 for the terminal's default
    int background = -1;
  };

  VirtualTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  // Takes one escape sequence or one glyph per round. A failed ASSERT leaves only this function:
  // the test is marked as failed, but its caller goes on with a half-applied stream.
  void Apply(const std::string& stream) {
    for (std::size_t at = 0; at < stream.size();) {
      const auto byte = static_cast<unsigned char>(stream[at]);
      if (byte == 0x1b) {
        ASSERT_LT(at + 1, stream.size());
        ASSERT_EQ(stream[at + 1], '[') << "at " << at;
        // The first byte from 40h to 7Eh ends the sequence. ESC [ 12;40H gives the parameters
        // "12;40" and the final byte H.
        std::size_t end = at + 2;
        while (end < stream.size() && !(stream[end] >= 0x40 && stream[end] <= 0x7E)) ++end;
        ASSERT_LT(end, stream.size());
        Control(stream.substr(at + 2, end - at - 2), stream[end]);
        at = end + 1;
        continue;
      }
      ASSERT_GE(byte, 0x20) << "raw control byte written at " << at;
      char32_t glyph = byte;
      std::size_t length = 1;
      // The lead byte gives the length and the top bits, and each further byte adds six. E2 96 88
      // starts as 2, becomes 96h, then 2588h, the full block.
      if (byte >= 0xF0) {
        glyph = byte & 0x07, length = 4;
      } else if (byte >= 0xE0) {
        glyph = byte & 0x0F, length = 3;
      } else if (byte >= 0xC0) {
        glyph = byte & 0x1F, length = 2;
      }
      for (std::size_t i = 1; i < length; ++i) glyph = (glyph << 6) | (stream[at + i] & 0x3F);
      at += length;
      // The column stays past the edge until a cursor move brings it back, so each glyph written
      // before that move is dropped and counted.
      if (column_ > columns_ || row_ > rows_) {
        ++overflows_;
        continue;
      }
      cells_[Index(row_, column_)] = {glyph, foreground_, background_};
      if (column_ < columns_)
        ++column_;  // line wrap off: the last column stays
      else
        column_ = columns_ + 1;  // mark: a further glyph would overflow
    }
  }

  const Shown& At(int row, int column) const { return cells_[Index(row, column)]; }
  int row() const { return row_; }
  int column() const { return column_; }
  int overflows() const { return overflows_; }

 private:
  // Rows are as wide as this terminal, not the screen's 80: with 100 columns, row 2 column 1 is
  // index 100.
  int Index(int row, int column) const { return (row - 1) * columns_ + (column - 1); }

  void Control(const std::string& parameters, char final) {
    if (!parameters.empty() && parameters[0] == '?') return;  // modes
    // Starting with one 0 lets an empty parameter list work: ESC [ H gives a single 0, which the
    // clamping below turns into row 1, column 1.
    std::vector<int> numbers{0};
    for (char ch : parameters) {
      if (ch == ';')
        numbers.push_back(0);
      else
        numbers.back() = numbers.back() * 10 + (ch - '0');
    }
    if (final == 'H') {
      row_ = std::max(1, std::min(numbers[0], rows_));
      column_ = std::max(1, std::min(numbers.size() > 1 ? numbers[1] : 1, columns_));
    } else if (final == 'J') {
      // Cleared cells take the colours in force, so they return to the default only if the stream
      // resets the colours before it clears.
      for (Shown& cell : cells_) cell = Shown{U' ', foreground_, background_};
    } else if (final == 'm') {
      // Numbers act from left to right: in 0;93;40 the reset must come first, or it would undo the
      // two colours.
      for (int number : numbers) {
        if (number == 0)
          foreground_ = background_ = -1;
        else if (number >= 40 && number <= 47)
          background_ = number;
        else
          foreground_ = number;
      }
    } else {
      ADD_FAILURE() << "unexpected control " << final;
    }
  }

  int rows_, columns_;
  std::vector<Shown> cells_;
  int row_ = 1, column_ = 1;
  int foreground_ = -1, background_ = -1;
  int overflows_ = 0;
};

// The SGR foreground expected for each screen colour 0-15, kept apart from the display's own table
// so that the two check each other: colour 1 is 34, and its bright form 9 is 94.
constexpr int kSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

// Every cell the terminal shows is the screen's glyph in its colours.
void ExpectShows(const VirtualTerminal& terminal, const Screen& screen, int rows, int columns) {
  for (int row = 1; row <= std::min(rows, 25); ++row) {
    for (int column = 1; column <= std::min(columns, 80); ++column) {
      const Cell& cell = screen.At(row, column);
      const VirtualTerminal::Shown& shown = terminal.At(row, column);
      ASSERT_EQ(shown.glyph, GlyphOf(cell.byte)) << row << "," << column;
      ASSERT_EQ(shown.foreground, kSgr[cell.foreground]) << row << "," << column;
      ASSERT_EQ(shown.background, 40) << row << "," << column;
    }
  }
}

Screen SampleScreen() {
  Screen screen;
  screen.Clear();
  // Colours 0-9 take 8 cells each and fill row 1 exactly; "colour 10" no longer fits there and
  // starts row 2.
  for (int colour = 0; colour < 16; ++colour) {
    screen.SetColour(colour);
    screen.Print("colour " + std::to_string(colour));
  }
  screen.LineEnd();
  screen.SetColour(10);
  screen.PrintLine("QUIV 7.5e Sorting module");
  Text glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    // The bytes left out act as control codes when printed. The other 246 are glyphs: three full
    // rows and 6 cells of a fourth.
    if (byte != 7 && byte != 9 && byte != 10 && byte != 11 && byte != 12 && byte != 13 &&
        (byte < 28 || byte > 31)) {
      glyphs += static_cast<char>(byte);
    }
  }
  screen.PrintLine(glyphs);  // wraps over four rows; holds 1Bh, 00h and FFh
  screen.MoveCursor(25, 1);
  screen.Print(Text(80, '\xdb'));  // the last row, to its last column
  return screen;
}

TEST(TerminalDisplayTest, FirstDrawingShowsEveryCellInItsColours) {
  const Screen screen = SampleScreen();
  const auto frame = TerminalDisplay::FrameOf(screen);
  VirtualTerminal terminal(25, 80);
  terminal.Apply(TerminalDisplay::DrawingStream(nullptr, frame, 25, 80));
  ExpectShows(terminal, screen, 25, 80);
  EXPECT_EQ(terminal.overflows(), 0);
  // The cursor stands at column 81 of row 25 in the screen: shown on 80.
  EXPECT_EQ(terminal.row(), 25);
  EXPECT_EQ(terminal.column(), 80);
}

TEST(TerminalDisplayTest, LaterDrawingsWriteOnlyTheChanges) {
  Screen screen = SampleScreen();
  const auto before = TerminalDisplay::FrameOf(screen);
  VirtualTerminal terminal(25, 80);
  const std::string full = TerminalDisplay::DrawingStream(nullptr, before, 25, 80);
  terminal.Apply(full);

  // Equal cells and an equal cursor must give no bytes at all, not even the hiding and showing of
  // the cursor.
  EXPECT_EQ(TerminalDisplay::DrawingStream(&before, before, 25, 80), "");

  screen.MoveCursor(12, 40);
  screen.SetColour(14);
  screen.Print("x");
  // After x the terminal cursor is at column 41, three cells short of y, so the unchanged cells
  // between are written again instead of a move. The z on row 20 needs a move.
  screen.MoveCursor(12, 44);
  screen.Print("y");
  screen.MoveCursor(20, 70);
  screen.Print("z");
  const auto after = TerminalDisplay::FrameOf(screen);
  const std::string changes = TerminalDisplay::DrawingStream(&before, after, 25, 80);
  // Drawing all 2000 cells takes at least one byte each, so a stream this short shows that
  // unchanged cells were skipped.
  EXPECT_LT(changes.size(), 100u);
  terminal.Apply(changes);
  ExpectShows(terminal, screen, 25, 80);
  EXPECT_EQ(terminal.row(), 20);
  EXPECT_EQ(terminal.column(), 71);

  // Moving only the cursor still draws.
  const auto moved = [&] {
    auto frame = after;
    frame.row = 3;
    return frame;
  }();
  terminal.Apply(TerminalDisplay::DrawingStream(&after, moved, 25, 80));
  EXPECT_EQ(terminal.row(), 3);
}

TEST(TerminalDisplayTest, SmallerTerminalsShowWhatFitsWithoutWrapping) {
  const Screen screen = SampleScreen();
  const auto frame = TerminalDisplay::FrameOf(screen);
  // The first three sizes cut off rows, columns or both; the last is larger than the screen in
  // both directions.
  const int sizes[][2] = {{24, 80}, {20, 60}, {10, 30}, {30, 100}};
  for (const auto& size : sizes) {
    const int rows = size[0], columns = size[1];
    VirtualTerminal terminal(rows, columns);
    terminal.Apply(TerminalDisplay::DrawingStream(nullptr, frame, rows, columns));
    ExpectShows(terminal, screen, rows, columns);
    EXPECT_EQ(terminal.overflows(), 0) << rows << "x" << columns;
    EXPECT_EQ(terminal.row(), std::min(rows, 25));
    EXPECT_EQ(terminal.column(), std::min(columns, 80));
    if (columns > 80) {
      EXPECT_EQ(terminal.At(1, 81).background, -1);  // beyond the screen: untouched
    }
  }
}

// Once a write has failed the terminal is taken for gone: the failure is
// kept, and nothing more is written even when the descriptor would take it.
TEST(TerminalDisplayTest, AfterAFailedWriteNothingMoreIsWritten) {
  // Every write to /dev/full fails with ENOSPC, which gives the display its first write error.
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  Screen screen = SampleScreen();
  TerminalDisplay display(fd);
  EXPECT_EQ(display.write_error(), 0);
  display.Flush(screen);
  EXPECT_EQ(display.write_error(), ENOSPC);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  // The pipe takes over the descriptor number that the display holds, so from here on a write
  // would succeed and its bytes could be read at the other end.
  ASSERT_EQ(::dup2(ends[1], fd), fd);
  screen.MoveCursor(1, 1);
  screen.Print(Text("changed"));
  display.Changed(screen);
  display.Bell(2);
  display.CatchUp();
  display.Flush(screen);
  display.Finish(screen);
  char buffer[16];
  // The write end is still open and reading does not block, so an empty pipe gives -1 with EAGAIN;
  // a single byte written by the display would make this fail.
  EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(display.write_error(), ENOSPC);
  for (int end : {fd, ends[0], ends[1]}) ::close(end);
}

}  // namespace
}  // namespace quiv
