// Keys from standard input when it is not a terminal: its bytes are keys
// typed ahead, for the waits only. Non-waiting polls find no key and read
// nothing, so piped bytes are kept for the keyboard line and the key waits.
#ifndef QUIVSORT_CONSOLE_PIPED_KEYS_H_
#define QUIVSORT_CONSOLE_PIPED_KEYS_H_

#include "console/key_source.h"

namespace quiv {

class PipedKeys : public KeySource {
 public:
  // Reads from the file descriptor `fd`, which must stay open.
  explicit PipedKeys(int fd) : fd_(fd) {}

  // Always the empty text; nothing is read.
  Text PollKey() override { return Text(); }
  // One byte as one key; the empty text at the end of input.
  Text WaitKey() override;
  // One byte as one key of the keyboard line: a line feed or carriage
  // return is Enter (13), a carriage return directly followed by a line
  // feed is one Enter, 7Fh is Backspace (8). Empty at the end of input.
  Text WaitLineKey() override;

 private:
  // The next byte, or -1 at the end of input.
  int NextByte();

  int fd_;
  int pushed_back_ = -1;
  bool at_end_ = false;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_PIPED_KEYS_H_
