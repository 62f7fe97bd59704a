#include "catalog/control_header.h"

#include "catalog/marks.h"
#include "services/number_text.h"
#include "services/numeric_value.h"

namespace quiv {

Text BuildControlHeader(float record_count, float second_count, std::int32_t amount_total,
                        float carried_value, const Text& separator) {
  Text header = BlankRun(kControlHeaderLength);
  ReplaceInPlace(header, 1, 3, kControlMark);
  ReplaceInPlace(header, 4, 5, FieldText(NumberText(record_count), 5));
  ReplaceInPlace(header, 10, 5, FieldText(NumberText(second_count), 5));
  ReplaceInPlace(header, 16, 1, separator);
  const Text amount = TrimLeadingBlanks(TrimTrailingBlanks(NumberText(amount_total)));
  ReplaceInPlace(header, 18, TextLength(amount), amount);
  ReplaceInPlace(header, 29, 4, FieldText(NumberText(carried_value), 4));
  // The separator goes into column 16 a second time; the result is the same.
  ReplaceInPlace(header, 16, 1, separator);
  ReplaceInPlace(header, 33, 44, kReferenceNote);
  return header;
}

Text PlaceholderHeader() { return BuildControlHeader(0, 0, 0, 0, ""); }

double ReadCarriedValue(const Text& header_text) {
  return NumericValue(MiddlePart(header_text, 29, 4));
}

}  // namespace quiv
