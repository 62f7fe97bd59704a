#include "app/standard_streams.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "app/program_frame.h"
#include "console/write_fully.h"
#include "services/code_page.h"
#include "services/put_in_place.h"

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

void Complain(const char* what, int error) { WriteCauseLine(kStandardError, what, error); }

void WriteRunReport(int fd, const Program& program, int screen_error) {
  for (const std::string& line : program.notes.lines) WriteCauseLine(fd, line.c_str());
  if (!program.cause.empty()) WriteCauseLine(fd, program.cause.c_str());
  if (screen_error == 0) return;
  if (program.notes.catalogue_sorted) {
    const std::string what = NameToUtf8(program.command_line.catalogue_name) + ": " +
                             kSortedInPlace +
                             ", but the screen could not be written to standard "
                             "output";
    WriteCauseLine(fd, what.c_str(), screen_error);
  } else {
    WriteCauseLine(fd, "standard output: cannot write the screen", screen_error);
  }
}

int PrintText(std::string_view text, bool output_was_closed, const char* what) {
  const int error = output_was_closed ? EBADF : WriteFully(kStandardOutput, text);
  if (error == 0) return kExitFinished;
  Complain(what, error);
  return kExitError;
}

}  // namespace quiv
