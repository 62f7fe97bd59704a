/*
 * Each change goes to the screen model first and then through Changed(), which hands its pending
 * bells and new state to the display. Both waits flush first, so batched changes are visible
 * before the program blocks; ReadKey only polls and draws nothing.
 */
#include "console/console.h"

namespace quiv {

void Console::ClearScreen() {
  screen_.Clear();
  Changed();
}

void Console::SetColour(int foreground) {
  screen_.SetColour(foreground);
  Changed();
}

void Console::PrintLine(std::string_view item) {
  screen_.PrintLine(item);
  Changed();
}

void Console::Bell() {
  screen_.SoundBell();
  Changed();
}

Key Console::ReadKey() { return keys_.PollKey(); }

void Console::WaitForKey() {
  Flush();
  keys_.WaitKey();
}

Key Console::WaitLineKey() {
  Flush();
  return keys_.WaitLineKey();
}

void Console::Flush() { display_.Flush(screen_); }

void Console::Finish() { display_.Finish(screen_); }

}  // namespace quiv
