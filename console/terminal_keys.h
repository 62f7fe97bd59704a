// Keys from standard input when it is a terminal: the terminal is put in raw
// mode (keys typed ahead are kept), its bytes are decoded into keys and
// queued. The terminal's suspend key (Ctrl-Z, as its settings before raw mode
// name it) is no key: read by a wait or a poll, it stops the program's job
// as the shell expects, and once continued the screen is drawn anew and the
// keys go on where they were. The host session gives the terminal back on
// every way out. A
// terminal has no normal end of input: once it has hung up or cannot be
// read, the waits raise a RunTimeError (after the keys read before), while
// polls keep finding no key.
#ifndef QUIVSORT_CONSOLE_TERMINAL_KEYS_H_
#define QUIVSORT_CONSOLE_TERMINAL_KEYS_H_

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/key_source.h"

namespace quiv {

class TerminalKeys : public KeySource {
 public:
  // How long a lone Esc waits for the rest of a sequence.
  static constexpr std::chrono::milliseconds kEscapePause{50};

  // Reads the terminal on `fd`, which must stay open, and puts it in raw
  // mode (see EnterRawMode). `decoder` knows the terminal's sequences.
  TerminalKeys(int fd, KeyDecoder decoder);
  // Gives the terminal's settings back.
  ~TerminalKeys() override;

  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // How often, at most, a poll asks the terminal for what has arrived.
  static constexpr std::chrono::microseconds kCheckInterval{1000};
  // Polls closer together than this are dense: the clock is then read only
  // every so many of them, at most every kMostPollsSkipped + 1.
  static constexpr std::chrono::nanoseconds kDensePolls{500};
  static constexpr int kMostPollsSkipped = 63;

  // Returns the oldest key or no key, taking at most one key. Reads
  // what has arrived when kCheckInterval has passed since the terminal was
  // last asked (always on the first poll, and on the first after a wait), so
  // a key is seen at most about kCheckInterval after it arrives. Waits only
  // when what is held may still grow into a sequence (a lone Esc): then for
  // the rest of the pause after its last byte, at most kEscapePause, after
  // which an Esc is a key and is returned.
  Key PollKey() override;
  // Waits for a key. Raises a RunTimeError once the terminal has hung up or
  // cannot be read and every key read before has been taken; never returns
  // no key.
  Key WaitKey() override;

  // `hook` is called whenever a poll asks the terminal and whenever a wait
  // wakes without a key (a signal came, or the pause passed): the display
  // catches up there.
  void SetIdleHook(std::function<void()> hook) { idle_hook_ = std::move(hook); }

 private:
  // Reads the bytes that arrive within `timeout_ms` (0: none waited for,
  // -1: wait without limit) and feeds them to the decoder. Returns false when
  // a signal or the time ended the wait with nothing read.
  bool ReadInput(int timeout_ms);
  // Ends a partial sequence whose pause has passed.
  void ExpireIfPaused();
  void Idle();
  // The terminal cannot be read any more, for `cause`.
  void Lost(std::string cause);

  // Feeds `bytes` to the decoder, stopping the job at each suspend byte.
  void Take(std::string_view bytes);

  int fd_;
  int suspend_byte_ = -1;  // the terminal's suspend key; -1 when it has none
  KeyDecoder decoder_;
  std::string failure_;  // why the terminal cannot be read; empty while it can
  std::chrono::steady_clock::time_point last_byte_{};
  std::chrono::steady_clock::time_point next_check_{};  // when a poll asks next
  std::chrono::steady_clock::time_point last_clock_read_{};
  int skipped_ = 0;        // polls skipped between the last two clock reads
  int polls_to_skip_ = 0;  // polls left before the clock is read again
  std::function<void()> idle_hook_;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_TERMINAL_KEYS_H_
