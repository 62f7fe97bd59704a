#include "catalog/catalogue_image.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "catalog/run_files.h"
#include "services/fresh_pages.h"
#include "services/record_slot.h"
#include "services/run_time_error.h"

namespace quiv {

CatalogueImage::CatalogueImage(std::size_t expected_size)
    : bytes_(new char[expected_size]), capacity_(expected_size) {
  // The image is about to be written from its start to about this size.
  PrepareToFill(bytes_.get(), expected_size);
}

void CatalogueImage::Put(std::int32_t record, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(kSlotLength) - kLengthWordSize) {
    Fail("record " + std::to_string(record) + " of " + std::to_string(text.size()) +
         " bytes does not fit its slot");
  }
  const std::size_t offset = static_cast<std::size_t>(record - 1) * kSlotLength;
  const std::size_t end = offset + kLengthWordSize + text.size();
  if (end > capacity_) Grow(std::max(end, 2 * capacity_));
  if (offset > size_) std::memset(bytes_.get() + size_, 0, offset - size_);
  EncodeRecordSlot(text, bytes_.get() + offset);
  size_ = std::max(size_, end);
}

void CatalogueImage::Grow(std::size_t capacity) {
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (size_ != 0) std::memcpy(grown.get(), bytes_.get(), size_);
  bytes_ = std::move(grown);
  capacity_ = capacity;
}

}  // namespace quiv
