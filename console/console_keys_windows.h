// Keys from standard input when it is a Windows console: its key events are
// read and decoded (KeyOfEvent) into the program's keys and queued, each as
// often as the event repeats it. Ctrl-C is a key. Ctrl-Break, which the
// console always sends as a control event, is made the Ctrl-Break key while
// these keys live, and so is Ctrl-C when it comes as a control event (from
// another program, or from a console drawn on a terminal, whose Ctrl-C is
// the terminal's interrupt), so that both break off the keyboard line;
// without a console they end the run (services/ending_signals.h). A change of the
// console's size asks for the screen to be drawn anew. The console has no
// end of input: once it cannot be read, the waits raise a RunTimeError
// (after the keys read before), while polls keep finding no key.
#ifndef QUIVSORT_CONSOLE_CONSOLE_KEYS_WINDOWS_H_
#define QUIVSORT_CONSOLE_CONSOLE_KEYS_WINDOWS_H_

#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include "console/key_source.h"

namespace quiv {

class ConsoleKeys : public KeySource {
 public:
  // How often, at most, a poll asks the console for what has arrived.
  static constexpr std::chrono::microseconds kCheckInterval{1000};
  // How long a wait sleeps between calls of the idle hook.
  static constexpr std::chrono::milliseconds kIdleWake{20};

  // Reads the console input `input` (a Windows handle), which must stay
  // open and be in the raw mode of EnterRawMode.
  explicit ConsoleKeys(void* input);
  ~ConsoleKeys() override;
  ConsoleKeys(const ConsoleKeys&) = delete;
  ConsoleKeys& operator=(const ConsoleKeys&) = delete;

  // The oldest key, or no key; asks the console at most every
  // kCheckInterval.
  Key PollKey() override;
  // Waits for a key. Raises a RunTimeError once the console cannot be read
  // and every key read before has been taken; never returns no key.
  Key WaitKey() override;

  // `hook` is called whenever a wait wakes without a key, and whenever a
  // poll asks the console: the display catches up there.
  void SetIdleHook(std::function<void()> hook) { idle_hook_ = std::move(hook); }

 private:
  // Reads the events waiting (none when none waits) into the queue. False,
  // with the cause kept, when the console cannot be read.
  bool ReadWaiting();

  void* input_;
  std::deque<Key> queue_;
  std::string failure_;
  std::function<void()> idle_hook_;
  std::chrono::steady_clock::time_point last_check_{};
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_CONSOLE_KEYS_WINDOWS_H_
