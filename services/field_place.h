// Where a value lies in a file of records, for the cause of a failure that
// the value raises: the record's number in its file (the first record is
// 1) and the field's name and columns.
#ifndef QUIVSORT_SERVICES_FIELD_PLACE_H_
#define QUIVSORT_SERVICES_FIELD_PLACE_H_

#include <cstdint>
#include <string>

namespace quiv {

struct FieldPlace {
  std::int32_t record = 0;
  const char* field = "";
  // The field's first column (1-based) and its number of columns.
  std::int16_t start = 1;
  std::int16_t width = 1;
};

// The place as causes give it: "record 21, amount (columns 15-23)".
std::string PlaceText(const FieldPlace& place);

// Throws a RunTimeError with the cause "PLACE: what" (about the file the
// place lies in, which the cause does not name). Never returns.
[[noreturn]] void FailAt(const FieldPlace& place, const std::string& what);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_FIELD_PLACE_H_
