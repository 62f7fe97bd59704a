#include "console/host_io.h"

#include <unistd.h>

#include "console/host_session.h"
#include "console/key_decoder.h"
#include "console/piped_keys.h"
#include "console/plain_display.h"
#include "console/screen_text.h"
#include "console/terminal_display.h"
#include "console/terminal_keys.h"
#include "console/terminal_line_keys.h"
#include "console/terminfo_keys.h"
#include "console/write_fully.h"

namespace quiv {

HostIo::HostIo(int input_fd, int output_fd, int error_fd) {
  InstallSignalHandling();
  PlainDisplay* plain_display = nullptr;
  if (::isatty(output_fd)) {
    HoldTerminalOutput(output_fd);
    auto display = std::make_unique<TerminalDisplay>(output_fd);
    terminal_display_ = display.get();
    display_ = std::move(display);
  } else {
    auto display = std::make_unique<PlainDisplay>(output_fd);
    plain_display = display.get();
    display_ = std::move(display);
  }
  if (::isatty(input_fd) && plain_display != nullptr) {
    // A screen that nobody sees: the terminal keeps its own line mode and
    // echo, and the question goes where the user looks.
    auto keys = std::make_unique<TerminalLineKeys>(input_fd);
    if (error_fd >= 0 && ::isatty(error_fd)) {
      keys->SetLineStartHook([plain_display, error_fd] {
        if (const Screen* screen = plain_display->flushed())
          (void)WriteFully(error_fd, QuestionText(*screen));
      });
    }
    keys_are_terminal_ = true;
    keys_ = std::move(keys);
  } else if (::isatty(input_fd)) {
    KeyDecoder decoder;
    TeachTerminfoKeys(decoder, input_fd);
    auto keys = std::make_unique<TerminalKeys>(input_fd, std::move(decoder));
    if (TerminalDisplay* display = terminal_display_)
      keys->SetIdleHook([display] { display->CatchUp(); });
    keys_are_terminal_ = true;
    keys_ = std::move(keys);
  } else {
    keys_ = std::make_unique<PipedKeys>(input_fd);
  }
}

HostIo::~HostIo() { Restore(); }

void HostIo::Restore() { RestoreTerminal(); }

}  // namespace quiv
