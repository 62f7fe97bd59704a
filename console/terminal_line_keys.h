// Keys from a terminal that the program does not draw on (standard output
// goes elsewhere): the terminal is left in the mode it is in, so the user
// types whole lines with the terminal's own echo and editing, and its
// bytes are keys as piped bytes are (see piped_keys.h). Ctrl-C and Ctrl-Z
// stay the terminal's signal keys.
//
// - A key wait takes a whole line: its first byte is the key (Enter for an
//   empty line) and the rest of the line, as far as it has come, goes with
//   it, so that nothing typed for the program is left for the shell.
// - The keyboard line takes the bytes of the lines one by one; a line feed
//   or a carriage return is Enter (a carriage return directly followed by a
//   line feed is one Enter).
// - Non-waiting polls find no key and read nothing.
// - Before each wait that needs a new line from the terminal, a hook of the
//   program's runs (it shows the question where the user can see it).
// - The end of the terminal's input (Ctrl-D, a hang-up) ends a key wait,
//   which only waits; the keyboard line raises a RunTimeError, so that text
//   typed half way is never taken as an answer. From then on every wait
//   ends at once in the same way. A read error raises a RunTimeError.
#ifndef QUIVSORT_CONSOLE_TERMINAL_LINE_KEYS_H_
#define QUIVSORT_CONSOLE_TERMINAL_LINE_KEYS_H_

#include <cstddef>
#include <functional>
#include <string>

#include "console/key_source.h"

namespace quiv {

class TerminalLineKeys : public KeySource {
 public:
  // The most bytes taken from the terminal in one read: more than a
  // terminal's line holds.
  static constexpr std::size_t kReadSize = 4096;

  // Reads the terminal (or any descriptor) `fd`, which must stay open;
  // changes none of its settings.
  explicit TerminalLineKeys(int fd) : fd_(fd) {}

  // Always no key; nothing is read.
  Key PollKey() override { return Key(); }
  // The first byte of the next line as its key; no key at the end of
  // input. Raises a RunTimeError when the terminal cannot be read.
  Key WaitKey() override;
  // The next byte of the lines as a key of the keyboard line. Raises a
  // RunTimeError at the end of input and when the terminal cannot be read.
  Key WaitLineKey() override;

  // `hook` runs before every read that starts a new line.
  void SetLineStartHook(std::function<void()> hook) { line_start_hook_ = std::move(hook); }
  // `hook` runs once when the input ends, told whether it ended half way
  // through a typed line.
  void SetInputEndHook(std::function<void(bool mid_line)> hook) {
    input_end_hook_ = std::move(hook);
  }

 private:
  // Makes sure a byte is held, reading the terminal when none is. Returns
  // false at the end of input; raises when the terminal cannot be read.
  bool Fill();
  int TakeByte();

  int fd_;
  std::string held_;  // bytes read and not yet taken, from `next_`
  std::size_t next_ = 0;
  bool at_line_start_ = true;  // the next byte read starts a line
  bool ended_ = false;
  std::function<void()> line_start_hook_;
  std::function<void(bool)> input_end_hook_;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_TERMINAL_LINE_KEYS_H_
