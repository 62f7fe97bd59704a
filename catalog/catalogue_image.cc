#include "catalog/catalogue_image.h"

#include "catalog/run_files.h"
#include "services/record_slot.h"
#include "services/run_time_error.h"

namespace quiv {

CatalogueImage::CatalogueImage(std::size_t expected_size) { bytes_.reserve(expected_size); }

void CatalogueImage::Put(std::int32_t record, const Text& text) {
  if (text.size() > static_cast<std::size_t>(kSlotLength) - kLengthWordSize) {
    Fail("record " + std::to_string(record) + " of " + std::to_string(text.size()) +
         " bytes does not fit its slot");
  }
  const std::size_t offset = static_cast<std::size_t>(record - 1) * kSlotLength;
  const std::size_t end = offset + kLengthWordSize + text.size();
  if (bytes_.size() < end) bytes_.resize(end, '\0');
  EncodeRecordSlot(text, bytes_.data() + offset);
}

}  // namespace quiv
