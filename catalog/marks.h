// The marks that a catalogue record text can carry: the control mark of a
// current-format control header, the delete mark of a record that the sort
// drops, and the blank first column that ends the catalogue data. The tests
// look only at the text's bytes and never raise.
#ifndef QUIVSORT_CATALOG_MARKS_H_
#define QUIVSORT_CATALOG_MARKS_H_

#include <string_view>

#include "services/text.h"

namespace quiv {

// Three light shades (B0h B0h B0h).
inline constexpr char kControlMark[] = "\xB0\xB0\xB0";
// Three medium shades (B1h B1h B1h).
inline constexpr char kDeleteMark[] = "\xB1\xB1\xB1";

// True when the control mark stands anywhere in `text`.
bool HasControlMark(std::string_view text);

// True when the delete mark stands anywhere in `text`.
bool HasDeleteMark(std::string_view text);

// True when the first byte of `text` is a blank (20h): this record and all
// after it are not catalogue data. An empty text does not end the data.
bool EndsTheData(std::string_view text);

// True when `text` holds nothing but blanks (20h) and 00h bytes, or
// nothing at all: a stale slot, no record that anyone wrote.
bool IsBlankText(std::string_view text);

}  // namespace quiv

#endif  // QUIVSORT_CATALOG_MARKS_H_
