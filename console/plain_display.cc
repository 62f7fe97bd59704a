#include "console/plain_display.h"

#include <unistd.h>

#include <cerrno>

#include "console/screen_text.h"

namespace quiv {

void PlainDisplay::Finish(const Screen& screen) {
  const std::string text = ScreenAsText(screen);
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t written = ::write(fd_, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace quiv
