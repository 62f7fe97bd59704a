// The control header: record 1 of the catalogue file, a 78-byte text that
// holds the control mark, the record count, a second count, the separator,
// the amount total, the value carried over from the header found, and a
// reference note. Building the header is a pure function of its fields; a
// count or carried value whose number text does not fit its field raises.
//
// Columns: 1-3 control mark, 4-8 record count, 10-14 second count,
// 16 separator, 18-28 amount total (left-aligned), 29-32 carried value,
// 33-76 reference note, everything else blank.
#ifndef QUIVSORT_CATALOG_CONTROL_HEADER_H_
#define QUIVSORT_CATALOG_CONTROL_HEADER_H_

#include <cstdint>

#include "services/text.h"

namespace quiv {

inline constexpr int kControlHeaderLength = 78;
// The header's record number in its file.
inline constexpr std::int32_t kHeaderRecord = 1;
inline constexpr char kReferenceNote[] = "<-----QUIV Control Header - Reference only..";

// The 78-byte header text. Each count and the carried value is written as
// its number text filled with blanks to its field (5, 5 and 4 columns); the
// amount total as its decimal text without blanks from column 18; the
// separator (empty or one character) into column 16.
// Raises a RunTimeError, returning nothing, when the number text of
// `record_count` or `second_count` is longer than 5 characters (10000 and
// up, -10000 and down, 123.5, ...) or that of `carried_value` longer than 4
// (1000, -1000, 12.5, ...); the cause names record 1 and the field.
Text BuildControlHeader(float record_count, float second_count, std::int32_t amount_total,
                        float carried_value, const Text& separator);

// The header written before the data records of a rewrite: all counts,
// the amount total and the carried value 0, no separator.
Text PlaceholderHeader();

// The numeric value of columns 29-32 of `header_text` (0 when it is shorter
// or holds no number there), as a double. Raises a RunTimeError only as the
// numeric value does (a type mark that the number does not fit), naming
// record 1 and the field.
//
// The value is handed back unrounded: the caller stores it into a single
// with ToSingle at the moment it builds the final header, so a value beyond
// the single range (9E99) raises there, at the end of the rewrite, and not
// when the header is first read.
double ReadCarriedValue(const Text& header_text);

}  // namespace quiv

#endif  // QUIVSORT_CATALOG_CONTROL_HEADER_H_
