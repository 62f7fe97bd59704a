#include "services/keyboard_line.h"

#include <algorithm>
#include <vector>

namespace quiv {

namespace {

constexpr int kTabWidth = 8;

// ---------------------------------------------------------------------------
// Editing: the line, the cursor and the mode, changed key by key.

struct LineEdit {
  Text line;
  std::size_t cursor = 0;  // 0 to line.size()
  bool insert = false;
};

enum class KeyOutcome { kEdited, kBell, kEnter, kBreak };

bool IsWordCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The length the line would have after entering `count` characters at the
// cursor in the current mode.
std::size_t LengthAfterEntering(const LineEdit& edit, std::size_t count) {
  if (edit.insert) return edit.line.size() + count;
  return std::max(edit.line.size(), edit.cursor + count);
}

// Enters `c` at the cursor; the caller has checked the length.
void Enter(LineEdit& edit, char c) {
  if (!edit.insert && edit.cursor < edit.line.size()) {
    edit.line[edit.cursor] = c;
  } else {
    edit.line.insert(edit.cursor, 1, c);
  }
  ++edit.cursor;
}

KeyOutcome EnterCharacters(LineEdit& edit, char c, std::size_t count) {
  if (LengthAfterEntering(edit, count) > kMaxKeyboardLine) return KeyOutcome::kBell;
  for (std::size_t i = 0; i < count; ++i) Enter(edit, c);
  return KeyOutcome::kEdited;
}

// Moves the cursor to character `to` and switches insert mode off.
void MoveTo(LineEdit& edit, std::size_t to) {
  edit.cursor = to;
  edit.insert = false;
}

KeyOutcome ApplyKey(LineEdit& edit, Key key) {
  const std::size_t length = edit.line.size();
  if (key == keys::kEnter || key.none()) {  // no key: the input has ended
    edit.insert = false;
    return KeyOutcome::kEnter;
  }
  if (key == keys::kCtrlC || key == keys::kCtrlBreak) return KeyOutcome::kBreak;
  if (key == keys::kBackspace) {
    if (edit.cursor > 0) {
      --edit.cursor;
      edit.line.erase(edit.cursor, 1);
    } else if (!edit.line.empty()) {
      edit.line.erase(0, 1);
    }
    return KeyOutcome::kEdited;
  }
  if (key == keys::kTab) return EnterCharacters(edit, kBlank, kTabWidth - edit.cursor % kTabWidth);
  if (key == keys::kEsc) {
    edit.line.clear();
    MoveTo(edit, 0);
    return KeyOutcome::kEdited;
  }
  if (key == keys::kInsert) {
    edit.insert = !edit.insert;
    return KeyOutcome::kEdited;
  }
  if (key == keys::kLeft) {
    MoveTo(edit, edit.cursor > 0 ? edit.cursor - 1 : 0);
    return KeyOutcome::kEdited;
  }
  if (key == keys::kRight) {
    if (edit.cursor == length) {
      if (length >= kMaxKeyboardLine) return KeyOutcome::kBell;
      edit.line.push_back(kBlank);
    }
    MoveTo(edit, edit.cursor + 1);
    return KeyOutcome::kEdited;
  }
  if (key == keys::kCtrlLeft) {
    std::size_t at = edit.cursor;
    while (at > 0 && !IsWordCharacter(edit.line[at - 1])) --at;
    while (at > 0 && IsWordCharacter(edit.line[at - 1])) --at;
    MoveTo(edit, at);
    return KeyOutcome::kEdited;
  }
  if (key == keys::kCtrlRight) {
    std::size_t at = edit.cursor;
    while (at < length && IsWordCharacter(edit.line[at])) ++at;
    while (at < length && !IsWordCharacter(edit.line[at])) ++at;
    MoveTo(edit, at);
    return KeyOutcome::kEdited;
  }
  if (key == keys::kHome) {
    MoveTo(edit, 0);
    return KeyOutcome::kEdited;
  }
  if (key == keys::kEnd) {
    MoveTo(edit, length);
    return KeyOutcome::kEdited;
  }
  if (key == keys::kDelete) {
    if (edit.cursor < length) edit.line.erase(edit.cursor, 1);
    return KeyOutcome::kEdited;
  }
  if (key == keys::kCtrlEnd) {
    edit.line.erase(edit.cursor);
    edit.insert = false;
    return KeyOutcome::kEdited;
  }
  if (IsFunctionKey(key)) return KeyOutcome::kEdited;  // function keys do nothing
  if (key.is_character() && key.code() >= 0x20) {
    return EnterCharacters(edit, static_cast<char>(key.code()), 1);
  }
  return KeyOutcome::kBell;  // control characters and the other extended keys
}

// ---------------------------------------------------------------------------
// Showing: the line's characters lie in cells that follow one another by the
// writing rule from where the prompt left the cursor. A cell is placed the
// first time the line reaches it; reaching past column 80 of row 24 (or 25)
// scrolls the text area, as writing a glyph there would.

struct Position {
  int row;
  int column;
};

class LineView {
 public:
  // `start` is the cursor after the prompt; its column may be 81.
  LineView(Console& console, Position start) : console_(console), start_(start) {}

  // Makes the screen show `line`, blanks in the cells it no longer reaches,
  // and the cursor at character `cursor` (0 to line.size()).
  void Show(const Text& line, std::size_t cursor) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i == cells_.size()) PlaceNextCell();
      Put(i, line[i]);
    }
    for (std::size_t i = line.size(); i < shown_.size(); ++i) Put(i, kBlank);
    PlaceCursor(line.size(), cursor);
  }

  // Ends the line as Enter does: column 1 of the row after the line's last
  // row, scrolling from row 24.
  void End(std::size_t length) {
    const int row = length == 0 ? start_.row : cells_[length - 1].row;
    console_.MoveCursor(row, 1);
    console_.PrintLine(Text());
  }

 private:
  // Writes `c` into cell i unless it already shows it.
  void Put(std::size_t i, char c) {
    if (i < shown_.size() && shown_[i] == c) return;
    console_.MoveCursor(cells_[i].row, cells_[i].column);
    console_.Print(Text(1, c));
    if (i == shown_.size()) shown_.push_back(c);
    shown_[i] = c;
  }

  // Places the cell after the last placed one (or the first cell).
  void PlaceNextCell() {
    Position after =
        cells_.empty() ? start_ : Position{cells_.back().row, cells_.back().column + 1};
    if (after.column > Screen::kColumns) after = NextRow(after.row);
    cells_.push_back(after);
  }

  // Column 1 of the row below `row`; from row 24 or 25 the text area
  // scrolls and the new cell is on row 24.
  Position NextRow(int row) {
    if (row < Screen::kTextAreaRows) return Position{row + 1, 1};
    console_.MoveCursor(row, 1);
    console_.PrintLine(Text());
    auto lift = [](Position& p) {
      if (p.row <= Screen::kTextAreaRows) --p.row;
    };
    lift(start_);
    for (Position& cell : cells_) lift(cell);
    return Position{console_.screen().row(), 1};
  }

  // The cursor at character `cursor`; after the line's end it stands where
  // the next character would be written, shown on column 80 when the row
  // is full.
  void PlaceCursor(std::size_t length, std::size_t cursor) {
    Position at;
    if (cursor < length) {
      at = cells_[cursor];
    } else if (length == 0) {
      at = start_;
    } else {
      at = Position{cells_[length - 1].row, cells_[length - 1].column + 1};
    }
    console_.MoveCursor(at.row, std::min(at.column, Screen::kColumns));
  }

  Console& console_;
  Position start_;
  std::vector<Position> cells_;  // cells_[i] holds character i
  Text shown_;                   // what the cells written so far show
};

void ShowPrompt(Console& console, const Text& prompt) {
  // One byte at a time, so that no fit rule moves the prompt to a new row.
  for (char c : prompt + "? ") console.Print(Text(1, c));
}

bool IsSkippedBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<Text> TakeAnswer(const Text& line) {
  std::size_t i = 0;
  while (i < line.size() && IsSkippedBlank(line[i])) ++i;
  Text answer;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    if (close == Text::npos) return line.substr(i + 1);
    answer = line.substr(i + 1, close - i - 1);
    i = close + 1;
  } else {
    const std::size_t comma = std::min(line.find(',', i), line.size());
    std::size_t end = comma;
    while (end > i && line[end - 1] == kBlank) --end;
    answer = line.substr(i, end - i);
    i = comma;
  }
  while (i < line.size() && IsSkippedBlank(line[i])) ++i;
  if (i < line.size()) return std::nullopt;
  return answer;
}

std::optional<Text> ReadKeyboardLine(Console& console, const Text& prompt) {
  for (;;) {
    ShowPrompt(console, prompt);
    LineView view(console, Position{console.screen().row(), console.screen().column()});
    LineEdit edit;
    view.Show(edit.line, edit.cursor);
    KeyOutcome outcome;
    do {
      outcome = ApplyKey(edit, console.WaitLineKey());
      if (outcome == KeyOutcome::kBell) console.Bell();
      view.Show(edit.line, edit.cursor);
    } while (outcome != KeyOutcome::kEnter && outcome != KeyOutcome::kBreak);
    view.End(edit.line.size());
    if (outcome == KeyOutcome::kBreak) {
      console.PrintLine(kBreakText);
      return std::nullopt;
    }
    if (std::optional<Text> answer = TakeAnswer(edit.line)) return answer;
    console.PrintLine(kRedoFromStart);
  }
}

}  // namespace quiv
