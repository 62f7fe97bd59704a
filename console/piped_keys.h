// Keys from standard input when it is not a terminal: its bytes are keys
// typed ahead, for the waits only. Non-waiting polls find no key and read
// nothing, so piped bytes are kept for the keyboard line and the key waits.
// Each byte is the key ByteKey gives (no escape sequences, no UTF-8: a byte
// is a code page 437 character), except that the keyboard line takes a
// carriage return directly followed by a line feed as one Enter. The end of
// the input ends a wait normally; a read error is a failure. The bytes come
// from a ByteSource, so that scripted bytes go through the very same
// conversion as a real pipe.
#ifndef QUIVSORT_CONSOLE_PIPED_KEYS_H_
#define QUIVSORT_CONSOLE_PIPED_KEYS_H_

#include <memory>
#include <string>

#include "console/key_source.h"

namespace quiv {

// A stream of input bytes, read one at a time.
class ByteSource {
 public:
  static constexpr int kEnded = -1;
  static constexpr int kFailed = -2;

  virtual ~ByteSource() = default;

  // Waits for the next byte and returns it (0-255); kEnded at the end of the
  // input; kFailed when it cannot be read, with the cause in *cause.
  virtual int NextByte(std::string* cause) = 0;
};

// The bytes of a file descriptor, one per read: bytes after an answer stay
// in the input for whoever reads it next (a script that pipes more than one
// answer). A descriptor left non-blocking is waited for as a blocking one.
class DescriptorBytes : public ByteSource {
 public:
  // `fd` must stay open.
  explicit DescriptorBytes(int fd) : fd_(fd) {}
  int NextByte(std::string* cause) override;

 private:
  int fd_;
};

class PipedKeys : public KeySource {
 public:
  // Reads the file descriptor `fd`, which must stay open.
  explicit PipedKeys(int fd);
  // Reads `bytes`, which must outlive this.
  explicit PipedKeys(ByteSource& bytes) : bytes_(bytes) {}

  // Always no key; nothing is read.
  Key PollKey() override { return Key(); }
  // One byte as one key; no key at the end of input. Raises a RunTimeError
  // when the input cannot be read (then at every later wait too).
  Key WaitKey() override;
  // One byte as one key of the keyboard line, a carriage return directly
  // followed by a line feed as one Enter. No key at the end of input.
  // Raises as WaitKey does.
  Key WaitLineKey() override;

 private:
  // The next byte, or kEnded at the end of input; raises on a read error.
  int NextByte();
  // The same, but kFailed on a read error (its cause kept in failure_).
  int TryNextByte();

  std::unique_ptr<ByteSource> owned_;
  ByteSource& bytes_;
  int pushed_back_ = -1;
  bool at_end_ = false;
  std::string failure_;  // why the input cannot be read; empty while it can
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_PIPED_KEYS_H_
