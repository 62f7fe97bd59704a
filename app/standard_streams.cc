#include "app/standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "app/program_frame.h"
#include "console/write_fully.h"

namespace quiv {

namespace {

// Room for a cause line that names a path of the longest kind.
constexpr std::size_t kCauseLineSize = 8192;
// The control bytes: those below the first printable one, and DEL.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr char kDel = 0x7F;

}  // namespace

void WriteCauseLine(int fd, const char* what, int error) {
  char line[kCauseLineSize] = "quivsort: ";
  std::strncat(line, what, sizeof line - std::strlen(line) - 3);
  if (error != 0) {
    std::strncat(line, ": ", sizeof line - std::strlen(line) - 3);
    std::strncat(line, std::strerror(error), sizeof line - std::strlen(line) - 2);
  }
  // One line whatever a name in it holds: a control byte shows as "?".
  for (char* at = line; *at != '\0'; ++at) {
    if (static_cast<unsigned char>(*at) < kFirstPrintable || *at == kDel) *at = '?';
  }
  std::strncat(line, "\n", sizeof line - std::strlen(line) - 1);
  WriteFully(fd, line);
}

void Complain(const char* what, int error) { WriteCauseLine(STDERR_FILENO, what, error); }

int PrintText(std::string_view text, bool output_was_closed, const char* what) {
  const int error = output_was_closed ? EBADF : WriteFully(STDOUT_FILENO, text);
  if (error == 0) return kExitFinished;
  Complain(what, error);
  return kExitError;
}

}  // namespace quiv
