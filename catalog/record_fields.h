// The fields of a catalogue record text and of its control header, by
// column (1-based) and width, and the other fixed widths of the catalogue's
// rules. Every column that the program reads or writes in a record text is
// named here once; the rest of the program takes fields only by these names.
#ifndef QUIVSORT_CATALOG_RECORD_FIELDS_H_
#define QUIVSORT_CATALOG_RECORD_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/field_place.h"
#include "services/text.h"

namespace quiv {

// A field of a record text: `width` columns from column `start`; `name` is
// what causes call it.
struct RecordField {
  std::int16_t start;
  std::int16_t width;
  const char* name;
};

// The bytes of `field` in `record_text` (a view of them): fewer, or none,
// where the text ends inside it or before it. Never raises.
constexpr std::string_view FieldOf(std::string_view record_text, RecordField field) {
  const auto from = static_cast<std::size_t>(field.start - 1);
  if (from >= record_text.size()) return {};
  return record_text.substr(from, static_cast<std::size_t>(field.width));
}

// The place of `field` in record `record` of its file, for causes.
inline FieldPlace PlaceOf(RecordField field, std::int32_t record) {
  return FieldPlace{record, field.name, field.start, field.width};
}

// An entry's fields.
inline constexpr RecordField kNameKeyField{1, 12, "name"};        // the sort's key
inline constexpr RecordField kAmountField{15, 9, "amount"};       // summed into the header
inline constexpr RecordField kBandCodeField{24, 3, "band code"};  // the listing's key

// The control header's fields (record 1).
inline constexpr RecordField kControlMarkField{1, 3, "control mark"};
inline constexpr RecordField kRecordCountField{4, 5, "record count"};
inline constexpr RecordField kSecondCountField{10, 5, "second count"};
inline constexpr RecordField kSeparatorField{16, 1, "separator"};
// Left-aligned, no blanks.
inline constexpr RecordField kAmountTotalField{18, 11, "amount total"};
inline constexpr RecordField kCarriedValueField{29, 4, "carried value"};
inline constexpr RecordField kReferenceNoteField{33, 44, "reference note"};

}  // namespace quiv

#endif  // QUIVSORT_CATALOG_RECORD_FIELDS_H_
