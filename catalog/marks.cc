#include "catalog/marks.h"

namespace quiv {

bool HasControlMark(const Text& text) { return Find(text, kControlMark) != 0; }

bool HasDeleteMark(const Text& text) { return Find(text, kDeleteMark) != 0; }

bool EndsTheData(const Text& text) { return !text.empty() && text.front() == kBlank; }

bool IsBlankText(const Text& text) {
  for (const char byte : text) {
    if (byte != kBlank && byte != '\0') return false;
  }
  return true;
}

}  // namespace quiv
