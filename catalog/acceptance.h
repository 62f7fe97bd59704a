// Whether a file is a catalogue that the program will work on, judged from
// its length and the text of its record 1, and the estimate of its record
// count that the loading display shows and the loader paces itself by.
// Neither raises: a rejected file is an outcome, not an error.
#ifndef QUIVSORT_CATALOG_ACCEPTANCE_H_
#define QUIVSORT_CATALOG_ACCEPTANCE_H_

#include <cstdint>

#include "services/text.h"

namespace quiv {

enum class Acceptance {
  kEmpty,     // a file of 0 bytes
  kTooShort,  // under 800 bytes: fewer than ten full record slots
  kUnmarked,  // record 1 lacks the control mark: an older format or no catalogue
  kAccepted,
};

// The minimum length of a catalogue: ten slots of 80 bytes.
inline constexpr std::int32_t kMinimumCatalogueLength = 10 * 80;

// Judges a file of `file_length` bytes whose record 1 reads `record1`, by the
// first rule that applies: empty, too short, unmarked, otherwise accepted.
Acceptance Accept(std::int32_t file_length, const Text& record1);

// N: the whole 80-byte slots of `file_length` plus 1, as the single that the
// runs keep. This is the record count plus 1 when the last record text is 78
// bytes long (its slot is full), the record count otherwise.
float RecordCountEstimate(std::int32_t file_length);

}  // namespace quiv

#endif  // QUIVSORT_CATALOG_ACCEPTANCE_H_
