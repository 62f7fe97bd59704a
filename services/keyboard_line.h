// The keyboard line: one line typed and edited by the user after a prompt,
// and the answer taken from it. The line is echoed at the cursor by the
// console's writing rule (glyph by glyph, wrapping at column 80 and scrolling
// at row 24), in the colour in effect, and the screen always shows the line as
// edited so far.
//
// Keys: a character key (20h-FFh) enters its character, replacing the one
// under the cursor (overwrite mode, the mode at the start) or inserted before
// it (insert mode); Ins switches the mode; Left, Right (at the end: enters a
// blank), Ctrl-Left, Ctrl-Right (by words of ASCII letters and digits), Home,
// End move; Backspace deletes before the cursor (at the start: under it); Del
// deletes under the cursor; Tab enters blanks until the cursor stands at a
// multiple of 8 characters; Ctrl-End erases to the end; Esc erases the line;
// Enter, or the end of piped input, ends the line; Ctrl-C or Ctrl-Break
// breaks it off. Left, Right, Ctrl-Left, Ctrl-Right, Home, End, Ctrl-End, Esc
// and Enter switch insert mode off. F1-F12 are ignored; every other key (the
// other control characters and extended keys, Alt and a letter among them)
// sounds the bell, and so does a key that would make the line longer than
// 255 characters (which then has no other effect).
#ifndef QUIVSORT_SERVICES_KEYBOARD_LINE_H_
#define QUIVSORT_SERVICES_KEYBOARD_LINE_H_

#include <cstddef>
#include <optional>

#include "console/console.h"
#include "services/text.h"

namespace quiv {

inline constexpr std::size_t kMaxKeyboardLine = 255;

// The message shown, on a line of its own, for a refused line.
inline constexpr const char* kRedoFromStart = "Redo from start";

// The text shown, ending its line, when the user breaks off the line.
inline constexpr const char* kBreakText = "*Break*";

// Shows `prompt` and then "? " at the cursor by the writing rule alone (no
// fit rule: a prompt that starts right of column 1 wraps at column 80), reads
// one edited line, and takes the answer from it: leading blanks and tabs are
// skipped; a double quote starts an answer that runs, exactly as typed, to
// the next double quote or the end of the line; otherwise the answer runs to
// the first comma or the end, without its trailing blanks. Anything but
// blanks and tabs left after the answer refuses the line: "Redo from start"
// is shown on a line of its own and the prompt is asked again. Enter leaves
// the cursor at column 1 of the row after the line's last row.
//
// Returns the answer (0-255 bytes, letters as typed; empty for an empty or
// blank line), or nothing when the user broke the line off with Ctrl-C or
// Ctrl-Break. In that case the line is ended as by Enter and "*Break*" is
// printed ending its line; the caller then ends the program at once.
// Raises a RunTimeError when the keys cannot be read (a read error, or a
// terminal that hangs up): the text typed so far is never taken as an
// answer.
std::optional<Text> ReadKeyboardLine(Console& console, const Text& prompt);

// The answer taken from the finished `line` by the rules above, or nothing
// when the line is refused.
std::optional<Text> TakeAnswer(const Text& line);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_KEYBOARD_LINE_H_
