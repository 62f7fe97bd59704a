/*
 * Byte tests on a record's text: the two mark tests search it from end to end, while the
 * end-of-data test looks at the first byte alone.
 */
#include "catalog/marks.h"

namespace quiv {

bool HasControlMark(std::string_view text) {
  return text.find(kControlMark) != std::string_view::npos;
}

bool HasDeleteMark(std::string_view text) {
  return text.find(kDeleteMark) != std::string_view::npos;
}

bool EndsTheData(std::string_view text) { return !text.empty() && text.front() == kBlank; }

bool IsBlankText(std::string_view text) {
  for (const char byte : text) {
    if (byte != kBlank && byte != '\0') return false;
  }
  return true;
}

}  // namespace quiv
