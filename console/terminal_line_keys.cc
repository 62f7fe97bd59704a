#include "console/terminal_line_keys.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "services/run_time_error.h"

namespace quiv {

namespace {

bool EndsALine(char byte) { return byte == '\n' || byte == '\r'; }

}  // namespace

bool TerminalLineKeys::Fill() {
  if (next_ < held_.size()) return true;
  if (ended_) return false;
  if (at_line_start_ && line_start_hook_) line_start_hook_();
  held_.resize(kReadSize);
  next_ = 0;
  for (;;) {
    const ssize_t got = ::read(fd_, held_.data(), held_.size());
    if (got > 0) {
      held_.resize(static_cast<std::size_t>(got));
      at_line_start_ = EndsALine(held_.back());
      return true;
    }
    held_.clear();
    // No bytes, or EIO: the user ended the input (Ctrl-D) or the terminal
    // hung up.
    if (got == 0 || errno == EIO) {
      ended_ = true;
      if (input_end_hook_) input_end_hook_(!at_line_start_);
      return false;
    }
    if (errno != EINTR)
      Fail(kStandardInputName, std::string("cannot read it: ") + std::strerror(errno));
  }
}

int TerminalLineKeys::TakeByte() { return static_cast<unsigned char>(held_[next_++]); }

Key TerminalLineKeys::WaitKey() {
  if (!Fill()) return Key();
  const int first = TakeByte();
  // The rest of the line, as far as it has come, goes with its first byte.
  int byte = first;
  while (!EndsALine(static_cast<char>(byte)) && next_ < held_.size()) byte = TakeByte();
  if (byte == '\r' && next_ < held_.size() && held_[next_] == '\n') ++next_;
  return ByteKey(static_cast<std::uint8_t>(first));
}

Key TerminalLineKeys::WaitLineKey() {
  if (!Fill()) {
    Fail(kStandardInputName,
         "the terminal's input ended before the answer was ended with Enter; nothing typed was "
         "taken");
  }
  const int byte = TakeByte();
  // A line feed already read right after a carriage return is part of the
  // same Enter; none is waited for.
  if (byte == '\r' && next_ < held_.size() && held_[next_] == '\n') ++next_;
  return ByteKey(static_cast<std::uint8_t>(byte));
}

}  // namespace quiv
