#include "catalog/control_header.h"

#include <string>

#include "catalog/marks.h"
#include "catalog/record_fields.h"
#include "services/field_place.h"
#include "services/number_text.h"
#include "services/numeric_value.h"

namespace quiv {

namespace {

// Writes `text` over `field` of `header`, as far as both reach.
void Put(Text& header, RecordField field, const Text& text) {
  ReplaceInPlace(header, field.start, field.width, text);
}

// `number_text` padded to fill `field` of the header; raises, naming the
// field, when it is longer.
Text NumberField(const Text& number_text, RecordField field) {
  if (number_text.size() > static_cast<std::size_t>(field.width)) {
    FailAt(PlaceOf(field, kHeaderRecord), "its number " + TrimLeadingBlanks(number_text) +
                                              " does not fit the field's " +
                                              std::to_string(field.width) + " columns");
  }
  return FieldText(number_text, field.width);
}

}  // namespace

Text BuildControlHeader(float record_count, float second_count, std::int32_t amount_total,
                        float carried_value, const Text& separator) {
  Text header = BlankRun(kControlHeaderLength);
  Put(header, kControlMarkField, kControlMark);
  Put(header, kRecordCountField, NumberField(NumberText(record_count), kRecordCountField));
  Put(header, kSecondCountField, NumberField(NumberText(second_count), kSecondCountField));
  Put(header, kSeparatorField, separator);
  // The amount total takes as many columns as its digits need.
  const Text amount = TrimLeadingBlanks(TrimTrailingBlanks(NumberText(amount_total)));
  ReplaceInPlace(header, kAmountTotalField.start, TextLength(amount), amount);
  Put(header, kCarriedValueField, NumberField(NumberText(carried_value), kCarriedValueField));
  Put(header, kReferenceNoteField, kReferenceNote);
  return header;
}

Text PlaceholderHeader() { return BuildControlHeader(0, 0, 0, 0, ""); }

double ReadCarriedValue(const Text& header_text) {
  return NumericValue(FieldOf(header_text, kCarriedValueField),
                      PlaceOf(kCarriedValueField, kHeaderRecord));
}

}  // namespace quiv
