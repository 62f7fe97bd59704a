// The screen read back as text, as the plain-text display leaves it.
#ifndef QUIVSORT_CONSOLE_SCREEN_TEXT_H_
#define QUIVSORT_CONSOLE_SCREEN_TEXT_H_

#include <string>

#include "console/screen.h"
#include "services/text.h"

namespace quiv {

// The last row (1-25) holding a non-blank cell; 0 for a blank screen.
int LastShownRow(const Screen& screen);

// The screen as the plain-text display leaves it: rows 1 to the last row
// holding a non-blank cell, each row's glyphs in UTF-8 with trailing blanks
// removed, each followed by a line feed. A blank screen gives "".
std::string ScreenAsText(const Screen& screen);

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_SCREEN_TEXT_H_
