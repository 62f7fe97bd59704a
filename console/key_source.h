// Where keys come from. A key is a text as the console's read key gives it:
// one character (its code; Esc is 27, Enter 13) or, for a key without a
// character code, the character 0 followed by the key's scan code.
//
// Keys that cannot be read are a failure, never an answer: a read error, and
// a terminal that has gone (a hang-up), make the waits raise a RunTimeError.
// Only piped input may end normally; its end counts as Enter for the
// keyboard line and ends a key wait. The non-waiting poll never raises.
#ifndef QUIVSORT_CONSOLE_KEY_SOURCE_H_
#define QUIVSORT_CONSOLE_KEY_SOURCE_H_

#include "services/text.h"

namespace quiv {

class KeySource {
 public:
  virtual ~KeySource() = default;

  // Returns soon: the oldest waiting key, or the empty text when none waits
  // (also when the keys can no longer be read). Never raises.
  virtual Text PollKey() = 0;

  // Waits for one key and returns it; the empty text means that piped input
  // has ended. Raises a RunTimeError when the keys cannot be read (a read
  // error, or a terminal that has hung up) and no key read earlier is left.
  virtual Text WaitKey() = 0;

  // Waits for one key of the keyboard line and returns it. Piped input turns
  // line feeds and carriage returns into Enter here. The empty text means
  // piped input has ended, which the keyboard line takes as Enter. Raises as
  // WaitKey does.
  virtual Text WaitLineKey() { return WaitKey(); }
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_KEY_SOURCE_H_
