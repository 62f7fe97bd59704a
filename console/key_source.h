// Where keys come from. Every source hands over keys already decoded (see
// Key): its users only compare them.
//
// Keys that cannot be read are a failure, never an answer: a read error, and
// a terminal that has gone (a hang-up), make the waits raise a RunTimeError.
// Only piped input may end normally; its end is no key, which ends a key
// wait and counts as Enter for the keyboard line. The non-waiting poll never
// raises.
#ifndef QUIVSORT_CONSOLE_KEY_SOURCE_H_
#define QUIVSORT_CONSOLE_KEY_SOURCE_H_

#include "console/key.h"

namespace quiv {

// What the cause of a failure to read the keys calls their source.
inline constexpr const char* kStandardInputName = "standard input";

class KeySource {
 public:
  virtual ~KeySource() = default;

  // Returns soon: the oldest waiting key, or no key when none waits (also
  // when the keys can no longer be read). Never raises.
  virtual Key PollKey() = 0;

  // Waits for one key and returns it; no key means that piped input has
  // ended. Raises a RunTimeError when the keys cannot be read (a read error,
  // or a terminal that has hung up) and no key read earlier is left.
  virtual Key WaitKey() = 0;

  // Waits for one key of the keyboard line and returns it. Piped input
  // takes a carriage return directly followed by a line feed as one Enter
  // here. No key means piped input has ended, which the keyboard line takes
  // as Enter. Raises as WaitKey does.
  virtual Key WaitLineKey() { return WaitKey(); }
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_KEY_SOURCE_H_
