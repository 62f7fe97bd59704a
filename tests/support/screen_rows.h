// A screen row read back in a test: its bytes, as the program wrote them.
#ifndef QUIVSORT_TESTS_SUPPORT_SCREEN_ROWS_H_
#define QUIVSORT_TESTS_SUPPORT_SCREEN_ROWS_H_

#include "console/screen.h"
#include "services/text.h"

namespace quiv {

// Row 1-25 of `screen` as its bytes with trailing blanks (20h and 00h)
// removed.
inline Text RowTrimmed(const Screen& screen, int row) {
  Text bytes;
  for (int column = 1; column <= Screen::kColumns; ++column) {
    bytes.push_back(static_cast<char>(screen.At(row, column).byte));
  }
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
  return bytes;
}

}  // namespace quiv

#endif  // QUIVSORT_TESTS_SUPPORT_SCREEN_ROWS_H_
