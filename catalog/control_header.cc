#include "catalog/control_header.h"

#include "catalog/marks.h"
#include "catalog/record_fields.h"
#include "services/number_text.h"
#include "services/numeric_value.h"

namespace quiv {

namespace {

// Writes `text` over `field` of `header`, as far as both reach.
void Put(Text& header, RecordField field, const Text& text) {
  ReplaceInPlace(header, field.start, field.width, text);
}

}  // namespace

Text BuildControlHeader(float record_count, float second_count, std::int32_t amount_total,
                        float carried_value, const Text& separator) {
  Text header = BlankRun(kControlHeaderLength);
  Put(header, kControlMarkField, kControlMark);
  Put(header, kRecordCountField, FieldText(NumberText(record_count), kRecordCountField.width));
  Put(header, kSecondCountField, FieldText(NumberText(second_count), kSecondCountField.width));
  Put(header, kSeparatorField, separator);
  // The amount total takes as many columns as its digits need.
  const Text amount = TrimLeadingBlanks(TrimTrailingBlanks(NumberText(amount_total)));
  ReplaceInPlace(header, kAmountTotalField.start, TextLength(amount), amount);
  Put(header, kCarriedValueField, FieldText(NumberText(carried_value), kCarriedValueField.width));
  Put(header, kReferenceNoteField, kReferenceNote);
  return header;
}

Text PlaceholderHeader() { return BuildControlHeader(0, 0, 0, 0, ""); }

double ReadCarriedValue(const Text& header_text) {
  return NumericValue(FieldOf(header_text, kCarriedValueField));
}

}  // namespace quiv
