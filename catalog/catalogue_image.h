// The bytes of a new catalogue, built in memory: each record put writes a
// length word and its text at the record's slot and touches nothing else of
// it, a gap before a slot holds 00h, and the image ends where the furthest
// record ends, exactly as record writes to an empty file would leave it. A
// builder only: it reads and writes no file and shows nothing.
#ifndef QUIVSORT_CATALOG_CATALOGUE_IMAGE_H_
#define QUIVSORT_CATALOG_CATALOGUE_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace quiv {

class CatalogueImage {
 public:
  // An empty image, with room for about `expected_size` bytes.
  explicit CatalogueImage(std::size_t expected_size);

  // Puts `text` as record `record` (1 or more; record 1 is the control
  // header), over what an earlier put left at that slot's start. Raises a
  // RunTimeError, changing nothing, for a text longer than a slot holds.
  void Put(std::int32_t record, std::string_view text);

  // The image's bytes; valid until the next Put.
  std::string_view bytes() const { return {bytes_.get(), size_}; }

 private:
  // Room for `capacity` bytes, keeping those of the image.
  void Grow(std::size_t capacity);

  // The image is the first size_ bytes; the rest are left uninitialised
  // (filling them costs as much as the whole rewrite) and become the gap
  // before a slot, 00h, only when a later slot is written.
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

}  // namespace quiv

#endif  // QUIVSORT_CATALOG_CATALOGUE_IMAGE_H_
