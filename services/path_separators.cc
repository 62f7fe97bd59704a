// The POSIX form of the path separators: "/" alone separates, and a path
// that begins with it is absolute.
#include "services/path_separators.h"

namespace quiv {

const char* PathSeparators() { return "/"; }

bool IsPathSeparator(char byte) { return byte == '/'; }

std::size_t PathRootLength(std::string_view path) {
  return !path.empty() && path[0] == '/' ? 1 : 0;
}

}  // namespace quiv
