// Keys from standard input when it is not a terminal: its bytes are keys
// typed ahead, for the waits only. Non-waiting polls find no key and read
// nothing, so piped bytes are kept for the keyboard line and the key waits.
// The end of the input ends a wait normally; a read error is a failure.
#ifndef QUIVSORT_CONSOLE_PIPED_KEYS_H_
#define QUIVSORT_CONSOLE_PIPED_KEYS_H_

#include <string>

#include "console/key_source.h"

namespace quiv {

class PipedKeys : public KeySource {
 public:
  // Reads from the file descriptor `fd`, which must stay open.
  explicit PipedKeys(int fd) : fd_(fd) {}

  // Always the empty text; nothing is read.
  Text PollKey() override { return Text(); }
  // One byte as one key; the empty text at the end of input. Raises a
  // RunTimeError when standard input cannot be read (then at every later
  // wait too).
  Text WaitKey() override;
  // One byte as one key of the keyboard line: a line feed or carriage
  // return is Enter (13), a carriage return directly followed by a line
  // feed is one Enter, 7Fh is Backspace (8). Empty at the end of input.
  // Raises as WaitKey does.
  Text WaitLineKey() override;

 private:
  static constexpr int kEnded = -1;
  static constexpr int kFailed = -2;
  // The next byte, or kEnded at the end of input; raises on a read error.
  int NextByte();
  // The same, but kFailed on a read error (its cause kept in failure_).
  int TryNextByte();

  int fd_;
  int pushed_back_ = -1;
  bool at_end_ = false;
  std::string failure_;  // why the input cannot be read; empty while it can
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_PIPED_KEYS_H_
