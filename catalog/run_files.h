// The catalogue's record slots, the numbers of the files that a run keeps
// open in the open-file table (each its own, so that a number always means
// the same file), and the backup's name.
#ifndef QUIVSORT_CATALOG_RUN_FILES_H_
#define QUIVSORT_CATALOG_RUN_FILES_H_

#include <cstdint>

#include "services/text.h"

namespace quiv {

// Every record of the catalogue, the control header included, lies in a
// slot of 80 bytes: a 16-bit length word and up to 78 bytes of text.
inline constexpr std::int32_t kSlotLength = 80;

// The catalogue as the user named it: checked, then read once by the job.
// Open from the catalogue check on.
inline constexpr int kCatalogueFile = 1;
// The listing's text file.
inline constexpr int kListingFile = 4;

// The backup of the unsorted catalogue, in the current directory.
inline const Text kBackupName = "volmark.bak";

}  // namespace quiv

#endif  // QUIVSORT_CATALOG_RUN_FILES_H_
