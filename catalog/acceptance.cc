/*
 * Judges length before content, so record 1 is searched for the mark only from 800 bytes up.
 */
#include "catalog/acceptance.h"

#include "catalog/marks.h"
#include "catalog/run_files.h"
#include "services/conversions.h"

namespace quiv {

Acceptance Accept(std::int32_t file_length, const Text& record1) {
  if (file_length == 0) return Acceptance::kEmpty;
  if (CompareIntegers(file_length, kMinimumCatalogueLength) < 0) return Acceptance::kTooShort;
  if (!HasControlMark(record1)) return Acceptance::kUnmarked;
  return Acceptance::kAccepted;
}

float RecordCountEstimate(std::int32_t file_length) {
  // The quotient drops a partial slot: 879 bytes give 10, hence 11.
  return ToSingle(Widen(IntegerQuotient(file_length, kSlotLength)) + 1);
}

}  // namespace quiv
