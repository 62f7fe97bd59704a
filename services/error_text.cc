/*
 * Checks for the program's own error before the C runtime's strerror.
 */
#include "services/error_text.h"

#include <cstring>

namespace quiv {

std::string ErrorText(int error) {
  if (error == kHeldByAnotherProgram) return "another program holds it open";
  return std::strerror(error);
}

}  // namespace quiv
