// Turns the bytes a terminal sends for key presses into the program's keys.
// It knows the escape sequences of xterm, VT220, the Linux console, rxvt and
// tmux/screen, and can be taught the sequences of the terminal at hand (from
// its terminfo description), which then take precedence. It does no I/O: the
// reader feeds it bytes, takes keys, and tells it when a pause has ended a
// sequence that might still go on (a lone Esc is only an Esc when nothing
// follows within the pause).
//
// Function, cursor and editing keys become the named extended keys, in
// their Ctrl forms where those have keys of their own and the modifiers
// sent include Ctrl; Shift, Alt and Meta without Ctrl give the plain key.
// Single bytes are keys by ByteKey. Esc directly followed by a letter, in
// the same bytes, is Alt and that letter (AltKey);
// Esc followed by anything else stands alone. UTF-8 characters give the
// character key of their code page 437 code; characters the code page lacks,
// bytes that are not valid UTF-8 and unknown escape sequences are dropped.
#ifndef QUIVSORT_CONSOLE_KEY_DECODER_H_
#define QUIVSORT_CONSOLE_KEY_DECODER_H_

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"

namespace quiv {

class KeyDecoder {
 public:
  // Knows the built-in sequences only.
  KeyDecoder() = default;

  // Teaches that `sequence` is `key`. Only sequences that start with Esc and
  // have at least one byte more are taken, and only keys (not no key);
  // others are ignored. A taught sequence wins over the built-in reading of
  // the same bytes. Returns whether the sequence was taken.
  bool Teach(std::string_view sequence, Key key);

  // Appends bytes received from the terminal.
  void Feed(std::string_view bytes);

  // The next complete key, or nothing when the bytes held make no complete
  // key: none are held, or they are the start of a longer sequence (then
  // HoldsPartial() is true).
  std::optional<Key> Next();

  // True when bytes are held that may still grow into a key: after a pause
  // with no more bytes, the reader calls Expire().
  bool HoldsPartial() const { return !buffer_.empty(); }

  // The pause has ended what is held: a lone Esc becomes the key Esc, Esc
  // and O Alt-O; an unfinished escape sequence or UTF-8 character is
  // dropped. The keys made are returned by Next().
  void Expire();

 private:
  // The outcome of decoding the front of the buffer.
  struct Step {
    enum Kind { kKey, kDrop, kIncomplete } kind;
    std::size_t length = 0;  // bytes used (kKey, kDrop)
    Key key;                 // kKey
  };

  // Each reads the front of `bytes` (not empty).
  Step DecodeFront(std::string_view bytes, bool final) const;
  Step DecodeEscape(std::string_view bytes, bool final) const;
  static Step DecodeCharacter(std::string_view bytes, bool final);
  // Advances through the buffer; `final` ends partial input (see Expire).
  void Decode(bool final);

  struct Taught {
    std::string sequence;
    Key key;
  };
  std::vector<Taught> taught_;
  std::string buffer_;
  std::deque<Key> keys_;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_KEY_DECODER_H_
