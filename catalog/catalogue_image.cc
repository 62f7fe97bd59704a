#include "catalog/catalogue_image.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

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

CatalogueImage::CatalogueImage(std::size_t window, Sink sink)
    : bytes_(new char[std::max(window, static_cast<std::size_t>(kSlotLength))]),
      capacity_(std::max(window, static_cast<std::size_t>(kSlotLength))),
      sink_(std::move(sink)) {
  PrepareToFill(bytes_.get(), capacity_);
}

void CatalogueImage::Put(std::int32_t record, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(kSlotLength) - kLengthWordSize) {
    Fail("record " + std::to_string(record) + " of " + std::to_string(text.size()) +
         " bytes does not fit its slot");
  }
  const std::size_t offset = static_cast<std::size_t>(record - 1) * kSlotLength;
  const std::size_t end = offset + kLengthWordSize + text.size();
  if (sink_) {
    PutSent(text, offset, end);
    return;
  }
  if (end > capacity_) Grow(std::max(end, 2 * capacity_));
  if (offset > size_) std::memset(bytes_.get() + size_, 0, offset - size_);
  EncodeRecordSlot(text, bytes_.get() + offset);
  size_ = std::max(size_, end);
}

void CatalogueImage::PutSent(std::string_view text, std::size_t offset, std::size_t end) {
  if (offset < base_) {
    // The slot's start has gone out: that part goes out again, over what
    // was sent, and the rest, if any, lands in the window.
    char slot[kSlotLength];
    EncodeRecordSlot(text, slot);
    const std::size_t sent = std::min(end, base_) - offset;
    Send(std::string_view(slot, sent), offset);
    if (end > base_) std::memcpy(bytes_.get(), slot + sent, end - base_);
    size_ = std::max(size_, end);
    return;
  }
  if (end - base_ > capacity_) {
    // Every byte before this slot is final: the window goes out and starts
    // again at the image's end, and a gap too long for it goes out as 00h.
    Send(std::string_view(bytes_.get(), size_ - base_), base_);
    base_ = size_;
    while (end - base_ > capacity_) {
      const std::size_t zeros = std::min(offset - base_, capacity_);
      std::memset(bytes_.get(), 0, zeros);
      Send(std::string_view(bytes_.get(), zeros), base_);
      base_ += zeros;
      size_ = base_;
    }
  }
  if (offset > size_) std::memset(bytes_.get() + (size_ - base_), 0, offset - size_);
  EncodeRecordSlot(text, bytes_.get() + (offset - base_));
  size_ = std::max(size_, end);
}

void CatalogueImage::Finish() {
  if (size_ > base_) Send(std::string_view(bytes_.get(), size_ - base_), base_);
  base_ = size_;
  if (sink_failure_) std::rethrow_exception(sink_failure_);
}

void CatalogueImage::Send(std::string_view bytes, std::size_t offset) {
  if (sink_failure_) return;
  try {
    sink_(bytes, offset);
  } catch (...) {
    sink_failure_ = std::current_exception();
  }
}

void CatalogueImage::Grow(std::size_t capacity) {
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (size_ != 0) std::memcpy(grown.get(), bytes_.get(), size_);
  bytes_ = std::move(grown);
  capacity_ = capacity;
}

}  // namespace quiv
