// The host's meeting with the program on Windows: the console's display when
// standard output is a console, else the plain display; the console's keys
// when standard input is a console, else piped keys.
#include <io.h>
#include <windows.h>

#include "console/console_display_windows.h"
#include "console/console_keys_windows.h"
#include "console/host_io.h"
#include "console/host_session.h"
#include "console/piped_keys.h"
#include "console/plain_display.h"

namespace quiv {

namespace {

// The console handle behind `fd`, or null when `fd` is no console.
HANDLE ConsoleOf(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

}  // namespace

// The console's keys stay raw whether or not the screen is seen: questions
// go nowhere else here, and `error_fd` is not used.
HostIo::HostIo(int input_fd, int output_fd, int error_fd) {
  (void)error_fd;
  InstallSignalHandling();
  ConsoleDisplay* console_display = nullptr;
  if (const HANDLE output = ConsoleOf(output_fd)) {
    HoldTerminalOutput(output_fd);
    auto display = std::make_unique<ConsoleDisplay>(output);
    console_display = display.get();
    display_ = std::move(display);
  } else {
    display_ = std::make_unique<PlainDisplay>(output_fd);
  }
  if (const HANDLE input = ConsoleOf(input_fd); input != nullptr && EnterRawMode(input_fd)) {
    auto keys = std::make_unique<ConsoleKeys>(input);
    if (console_display != nullptr)
      keys->SetIdleHook([console_display] { console_display->CatchUp(); });
    keys_ = std::move(keys);
  } else {
    keys_ = std::make_unique<PipedKeys>(input_fd);
  }
}

HostIo::~HostIo() { Restore(); }

void HostIo::Restore() { RestoreTerminal(); }

}  // namespace quiv
