// Turns the bytes a terminal sends for key presses into the program's key
// texts: one character (its code page 437 code) or the character 0 followed
// by a scan code. It knows the escape sequences of xterm, VT220, the Linux
// console, rxvt and tmux/screen, and can be taught the sequences of the
// terminal at hand (from its terminfo description), which then take
// precedence. It does no I/O: the reader feeds it bytes, takes keys, and
// tells it when a pause has ended a sequence that might still go on (a lone
// Esc is only an Esc when nothing follows within the pause).
//
// The keys: F1-F10 0,59-68; F11 0,133; F12 0,134; Home 0,71; Up 0,72;
// PgUp 0,73; Left 0,75; Right 0,77; End 0,79; Down 0,80; PgDn 0,81;
// Ins 0,82; Del 0,83; Ctrl-Left 0,115; Ctrl-Right 0,116; Ctrl-End 0,117;
// Ctrl-Home 0,119; Shift-Tab 0,15. Backspace (7Fh, 08h) 8, Enter (0Dh, 0Ah)
// 13, Tab 9, Esc 27, Ctrl-C 3, other control bytes themselves, NUL 0,3.
// Other modifiers than Ctrl on those keys give the plain key. UTF-8
// characters give their code page 437 byte; characters the code page lacks,
// malformed UTF-8 and unknown escape sequences are dropped.
#ifndef QUIVSORT_CONSOLE_KEY_DECODER_H_
#define QUIVSORT_CONSOLE_KEY_DECODER_H_

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/text.h"

namespace quiv {

// Scan codes of the keys without a character code.
namespace scan {
inline constexpr int kShiftTab = 15;
inline constexpr int kF1 = 59;  // F1-F10 are 59-68
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;
inline constexpr int kCtrlLeft = 115;
inline constexpr int kCtrlRight = 116;
inline constexpr int kCtrlEnd = 117;
inline constexpr int kCtrlHome = 119;
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
}  // namespace scan

// The key text of a key without a character code: 0 and `scan_code`.
Text ScanKey(int scan_code);

class KeyDecoder {
 public:
  // Knows the built-in sequences only.
  KeyDecoder() = default;

  // Teaches that `sequence` is `key`. Only sequences that start with Esc and
  // have at least one byte more are taken; others are ignored. A taught
  // sequence wins over the built-in reading of the same bytes.
  void Teach(std::string_view sequence, const Text& key);

  // Appends bytes received from the terminal.
  void Feed(std::string_view bytes);

  // The next complete key, or nothing when the bytes held make no complete
  // key: none are held, or they are the start of a longer sequence (then
  // HoldsPartial() is true).
  std::optional<Text> Next();

  // True when bytes are held that may still grow into a key: after a pause
  // with no more bytes, the reader calls Expire().
  bool HoldsPartial() const { return !buffer_.empty(); }

  // The pause has ended what is held: a lone Esc becomes the key Esc (27);
  // an unfinished escape sequence or UTF-8 character is dropped. The keys
  // made are returned by Next().
  void Expire();

 private:
  // The outcome of decoding the front of the buffer.
  struct Step {
    enum Kind { kKey, kDrop, kIncomplete } kind;
    std::size_t length = 0;  // bytes used (kKey, kDrop)
    Text key;                // kKey
  };

  // Each reads the front of `bytes` (not empty).
  Step DecodeFront(std::string_view bytes, bool final) const;
  Step DecodeEscape(std::string_view bytes, bool final) const;
  static Step DecodeUtf8(std::string_view bytes, bool final);
  // Advances through the buffer; `final` ends partial input (see Expire).
  void Decode(bool final);

  struct Taught {
    std::string sequence;
    Text key;
  };
  std::vector<Taught> taught_;
  std::string buffer_;
  std::deque<Text> keys_;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_KEY_DECODER_H_
