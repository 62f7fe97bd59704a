#include "console/overprinted_row.h"

namespace quiv {

OverprintedRow::OverprintedRow(Console& console, int row)
    : console_(console), row_(row), late_(!console.ShowsChangesBeforeFlush()) {}

void OverprintedRow::Print(std::string_view text) {
  // Glyphs alone that fit the row write its first cells and move the cursor
  // past them, nothing more: a later such text at least as long covers
  // every cell this one writes, and its cursor is the one that stays.
  if (late_ && text.size() <= static_cast<std::size_t>(Screen::kColumns) &&
      Screen::HoldsGlyphsAlone(text)) {
    while (waiting_count_ > 0 && waiting_[waiting_count_ - 1].size() <= text.size()) {
      --waiting_count_;
    }
    waiting_[waiting_count_++] = text;
    return;
  }
  Settle();
  console_.MoveCursor(row_, 1);
  console_.Print(text);
}

void OverprintedRow::Settle() {
  for (std::size_t i = 0; i < waiting_count_; ++i) {
    console_.MoveCursor(row_, 1);
    console_.Print(waiting_[i]);
  }
  waiting_count_ = 0;
}

}  // namespace quiv
