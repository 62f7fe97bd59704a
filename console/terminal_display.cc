#include "console/terminal_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "console/host_session.h"
#include "console/write_fully.h"
#include "services/code_page.h"

namespace quiv {

namespace {

// SGR colour offsets of the 8 base colours in screen order (black, blue,
// green, cyan, red, magenta, brown, grey).
constexpr int kColourOffsets[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int ForegroundSgr(int foreground) {
  const int base = foreground >= 8 ? 90 : 30;
  return base + kColourOffsets[foreground & 7];
}

int BackgroundSgr(int background) { return 40 + kColourOffsets[background & 7]; }

void AppendNumber(int value, std::string& out) { out += std::to_string(value); }

void AppendMove(int row, int column, std::string& out) {
  out += "\x1b[";
  AppendNumber(row, out);
  out += ';';
  AppendNumber(column, out);
  out += 'H';
}

// The frame's cell of `row` 1-25 and `column` 1-80.
std::size_t Index(int row, int column) {
  return static_cast<std::size_t>((row - 1) * Screen::kColumns + (column - 1));
}

// Writes the escape stream for cells one after another, tracking the colours
// last set.
class Painter {
 public:
  explicit Painter(std::string& out) : out_(out) {}

  void Paint(const Cell& cell) {
    if (cell.foreground != foreground_ || cell.background != background_) {
      out_ += first_colour_ ? "\x1b[0;" : "\x1b[";
      first_colour_ = false;
      AppendNumber(ForegroundSgr(cell.foreground), out_);
      out_ += ';';
      AppendNumber(BackgroundSgr(cell.background), out_);
      out_ += 'm';
      foreground_ = cell.foreground;
      background_ = cell.background;
    }
    AppendUtf8(GlyphOf(cell.byte), out_);
  }

 private:
  std::string& out_;
  bool first_colour_ = true;
  int foreground_ = -1;
  int background_ = -1;
};

// The lowest row 1-25 of `frame` holding a non-blank cell; 0 for none.
int LastShownRow(const TerminalDisplay::Frame& frame) {
  for (int row = Screen::kRows; row >= 1; --row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const std::uint8_t byte = frame.cells[Index(row, column)].byte;
      if (byte != ' ' && byte != 0) return row;
    }
  }
  return 0;
}

}  // namespace

TerminalDisplay::TerminalDisplay(int fd) : fd_(fd) { QuerySize(); }

void TerminalDisplay::QuerySize() {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = 24;
    columns_ = 80;
  }
}

TerminalDisplay::Frame TerminalDisplay::FrameOf(const Screen& screen) {
  Frame frame;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      frame.cells[Index(row, column)] = screen.At(row, column);
    }
  }
  frame.row = screen.row();
  frame.column = screen.column();
  return frame;
}

std::string TerminalDisplay::DrawingStream(const Frame* before, const Frame& after, int rows,
                                           int columns) {
  const bool full = before == nullptr;
  const int shown_rows = std::clamp(rows, 1, Screen::kRows);
  const int shown_columns = std::clamp(columns, 1, Screen::kColumns);
  const int cursor_row = std::min(after.row, shown_rows);
  const int cursor_column = std::min(after.column, shown_columns);
  if (!full && before->cells == after.cells && std::min(before->row, shown_rows) == cursor_row &&
      std::min(before->column, shown_columns) == cursor_column) {
    return std::string();
  }

  // Cursor hidden and line wrap off while drawing: a glyph in the last
  // column never moves the terminal on to a new line.
  std::string out = "\x1b[?25l\x1b[?7l";
  if (full) out += "\x1b[0m\x1b[H\x1b[2J";
  Painter painter(out);
  // Where the terminal cursor stands; row 0 when unknown.
  int at_row = 0;
  int at_column = 0;
  for (int row = 1; row <= shown_rows; ++row) {
    for (int column = 1; column <= shown_columns; ++column) {
      const std::size_t index = Index(row, column);
      if (!full && before->cells[index] == after.cells[index]) continue;
      if (at_row == row && at_column < column && column - at_column <= 4) {
        // A short gap of unchanged cells costs less written than skipped.
        for (int gap = at_column; gap < column; ++gap) painter.Paint(after.cells[Index(row, gap)]);
      } else if (at_row != row || at_column != column) {
        AppendMove(row, column, out);
      }
      painter.Paint(after.cells[index]);
      at_row = row;
      at_column = column + 1;
      if (column == columns) at_row = 0;  // the terminal's last column: position unsure
    }
  }
  AppendMove(cursor_row, cursor_column, out);
  out += "\x1b[0m\x1b[?7h\x1b[?25h";
  return out;
}

void TerminalDisplay::Draw(const Frame& frame) {
  held_ = nullptr;
  // After a failed write the terminal's state is unknown and it is likely
  // gone (hung up): nothing more is written to it.
  if (write_error() != 0) return;
  if (TakeRedrawRequest()) {
    known_ = false;
    QuerySize();
  }
  const std::string stream = DrawingStream(known_ ? &drawn_ : nullptr, frame, rows_, columns_);
  const int error = WriteFully(fd_, stream);
  NoteWriteError(error);
  drawn_ = frame;
  known_ = error == 0;
  ever_drawn_ = true;
  // Where a signal that takes the terminal (a stop, an ending signal) puts
  // the cursor: below what the terminal now shows.
  last_shown_row_ = std::min(LastShownRow(frame), std::clamp(rows_, 1, Screen::kRows));
  HoldLastShownRow(last_shown_row_);
  last_draw_ = std::chrono::steady_clock::now();
}

void TerminalDisplay::Changed(const Screen& screen) {
  held_ = &screen;
  if (std::chrono::steady_clock::now() - last_draw_ >= kBatchInterval) Draw(FrameOf(screen));
}

void TerminalDisplay::Flush(const Screen& screen) { Draw(FrameOf(screen)); }

void TerminalDisplay::Bell(int count) {
  if (write_error() != 0 || count <= 0) return;
  NoteWriteError(WriteFully(fd_, std::string(static_cast<std::size_t>(count), '\a')));
}

void TerminalDisplay::Finish(const Screen& screen) {
  Draw(FrameOf(screen));
  if (write_error() != 0) return;
  // The start of the line below the lowest row that shows anything, the
  // terminal scrolling when that row is its last: whatever the shell writes
  // next covers nothing of the screen.
  const int last = last_shown_row_;
  std::string out;
  if (last == 0) {
    AppendMove(1, 1, out);
  } else {
    AppendMove(last, 1, out);
    out += "\r\n";
  }
  NoteWriteError(WriteFully(fd_, out));
  known_ = false;
  // The cursor stands on the fresh line already.
  HoldLastShownRow(kNoShownRow);
}

void TerminalDisplay::CatchUp() {
  if (write_error() != 0) return;
  if (TakeRedrawRequest()) {
    known_ = false;
    QuerySize();
  }
  if (held_ != nullptr) {
    if (!known_ || std::chrono::steady_clock::now() - last_draw_ >= kBatchInterval)
      Draw(FrameOf(*held_));
  } else if (!known_ && ever_drawn_) {
    Draw(Frame(drawn_));
  }
}

}  // namespace quiv
