#include "console/host_io.h"

#include <unistd.h>

#include <memory>
#include <string>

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
  // Asked once: both the kinds of keys below turn on it.
  const bool input_is_terminal = ::isatty(input_fd) != 0;
  if (input_is_terminal && plain_display != nullptr) {
    // A screen that nobody sees: the terminal keeps its own line mode and
    // echo, and the question goes where the user looks.
    auto keys = std::make_unique<TerminalLineKeys>(input_fd);
    if (error_fd >= 0 && ::isatty(error_fd)) {
      // Whether the terminal's cursor stands after a question that the
      // typed line has not ended yet.
      auto question_open = std::make_shared<bool>(false);
      keys->SetLineStartHook([plain_display, error_fd, question_open] {
        const Screen* screen = plain_display->flushed();
        const std::string question = screen != nullptr ? QuestionText(*screen) : std::string();
        (void)WriteFully(error_fd, question);
        *question_open = !question.empty() && question.back() != '\n';
      });
      // Input ended on an open line (Ctrl-D types no line end): whatever
      // standard error says next starts a line of its own.
      keys->SetInputEndHook([error_fd, question_open](bool mid_line) {
        if (mid_line || *question_open) (void)WriteFully(error_fd, "\n");
      });
    }
    keys_ = std::move(keys);
  } else if (input_is_terminal) {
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

// A repeated call does nothing, as RestoreTerminal clears what it has restored.
void HostIo::Restore() { RestoreTerminal(); }

}  // namespace quiv
