// The Windows form of the path separators: "/" and "\" both separate, and a
// root is a leading separator or a drive letter with its colon, followed or
// not by a separator.
#include "services/path_separators.h"

namespace quiv {

namespace {

// A drive's root: its letter and a colon.
constexpr std::size_t kDriveLength = 2;

bool IsDriveLetter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

}  // namespace

const char* PathSeparators() { return "/\\"; }

bool IsPathSeparator(char byte) { return byte == '/' || byte == '\\'; }

std::size_t PathRootLength(std::string_view path) {
  if (!path.empty() && IsPathSeparator(path[0])) return 1;
  if (path.size() < kDriveLength || !IsDriveLetter(path[0]) || path[1] != ':') return 0;
  return path.size() > kDriveLength && IsPathSeparator(path[kDriveLength]) ? kDriveLength + 1
                                                                           : kDriveLength;
}

}  // namespace quiv
