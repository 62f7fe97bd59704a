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

// What a wait asks, for a user who cannot see the screen: the glyphs of the
// cursor's row before the cursor, in UTF-8, blanks kept and no line feed
// (the answer is typed after it). When those are only blanks, the question
// has ended its line and the cursor waits below it: the lowest row above
// the cursor that shows anything, without trailing blanks and with a line
// feed. "" when nothing shows above the cursor either.
std::string QuestionText(const Screen& screen);

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_SCREEN_TEXT_H_
