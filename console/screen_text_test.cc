#include "console/screen_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/screen.h"

namespace quiv {
namespace {

// The question of a wait is what stands before the cursor on its row, the
// blank after "?" kept; a question whose line has ended is the last row
// above the cursor that shows anything. Glyphs come as UTF-8.
TEST(ScreenTextTest, TheQuestionIsTheTextBeforeTheCursorOrTheLineAboveIt) {
  struct Case {
    const char* label;
    std::function<void(Screen&)> draw;
    std::string question;
  };
  const Case cases[] = {
      {"a prompt with text right of the cursor",
       [](Screen& s) {
         s.PrintLine(Text("Loading"));
         s.Print(Text("Enter filename: ? later"));
         s.MoveCursor(2, 19);
       },
       "Enter filename: ? "},
      {"a line ended, a blank line above the cursor",
       [](Screen& s) {
         s.PrintLine(Text("You must have at least 10 records"));
         s.PrintLine(Text("Press any key \xB0"));
         s.PrintLine(Text(""));
       },
       "Press any key \u2591\n"},
      {"a full row", [](Screen& s) { s.Print(Text(std::string(80, 'x'))); }, std::string(80, 'x')},
      {"blanks before the cursor, nothing above", [](Screen& s) { s.MoveCursor(1, 5); }, ""},
      {"a blank screen", [](Screen&) {}, ""},
  };
  for (const Case& c : cases) {
    Screen screen;
    c.draw(screen);
    EXPECT_EQ(QuestionText(screen), c.question) << c.label;
  }
}

}  // namespace
}  // namespace quiv
