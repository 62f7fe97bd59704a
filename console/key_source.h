// Where keys come from. A key is a text as the console's read key gives it:
// one character (its code; Esc is 27, Enter 13) or, for a key without a
// character code, the character 0 followed by the key's scan code.
#ifndef QUIVSORT_CONSOLE_KEY_SOURCE_H_
#define QUIVSORT_CONSOLE_KEY_SOURCE_H_

#include "services/text.h"

namespace quiv {

class KeySource {
 public:
  virtual ~KeySource() = default;

  // Returns at once: the oldest waiting key, or the empty text when none
  // waits.
  virtual Text PollKey() = 0;

  // Waits for one key and returns it; the empty text means that no key can
  // come any more (the input has ended).
  virtual Text WaitKey() = 0;

  // Waits for one key of the keyboard line and returns it. Piped input turns
  // line feeds and carriage returns into Enter here. The empty text means
  // the input has ended, which the keyboard line takes as Enter.
  virtual Text WaitLineKey() { return WaitKey(); }
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_KEY_SOURCE_H_
