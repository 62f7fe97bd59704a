/*
 * Writes the final screen as text, unless a write error is already kept.
 */
#include "console/plain_display.h"

#include "console/screen_text.h"
#include "console/write_fully.h"

namespace quiv {

void PlainDisplay::Finish(const Screen& screen) {
  if (write_error() != 0) return;
  NoteWriteError(WriteFully(fd_, ScreenAsText(screen)));
}

}  // namespace quiv
