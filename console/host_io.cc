#include "console/host_io.h"

#include <unistd.h>

#include "console/host_session.h"
#include "console/key_decoder.h"
#include "console/piped_keys.h"
#include "console/plain_display.h"
#include "console/terminal_display.h"
#include "console/terminal_keys.h"
#include "console/terminfo_keys.h"

namespace quiv {

HostIo::HostIo(int input_fd, int output_fd) {
  if (::isatty(output_fd)) {
    HoldTerminalOutput(output_fd);
    auto display = std::make_unique<TerminalDisplay>(output_fd);
    terminal_display_ = display.get();
    display_ = std::move(display);
  } else {
    display_ = std::make_unique<PlainDisplay>(output_fd);
  }
  if (::isatty(input_fd)) {
    KeyDecoder decoder;
    TeachTerminfoKeys(decoder, input_fd);
    auto keys = std::make_unique<TerminalKeys>(input_fd, std::move(decoder));
    if (TerminalDisplay* display = terminal_display_)
      keys->SetIdleHook([display] { display->CatchUp(); });
    keys_ = std::move(keys);
  } else {
    keys_ = std::make_unique<PipedKeys>(input_fd);
  }
}

HostIo::~HostIo() { Restore(); }

void HostIo::Restore() { RestoreTerminal(); }

}  // namespace quiv
