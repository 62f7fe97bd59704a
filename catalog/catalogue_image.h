// The bytes of a new catalogue, built in memory: each record put writes a
// length word and its text at the record's slot and touches nothing else of
// it, a gap before a slot holds 00h, and the image ends where the furthest
// record ends, exactly as record writes to an empty file would leave it. A
// builder only: it reads and writes no file and shows nothing.
#ifndef QUIVSORT_CATALOG_CATALOGUE_IMAGE_H_
#define QUIVSORT_CATALOG_CATALOGUE_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/text.h"

namespace quiv {

class CatalogueImage {
 public:
  // An empty image, with room for about `expected_size` bytes.
  explicit CatalogueImage(std::size_t expected_size);

  // Puts `text` as record `record` (1 or more; record 1 is the control
  // header), over what an earlier put left at that slot's start. Raises a
  // RunTimeError, changing nothing, for a text longer than a slot holds.
  void Put(std::int32_t record, const Text& text);

  // The image's bytes; valid until the next Put.
  std::string_view bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace quiv

#endif  // QUIVSORT_CATALOG_CATALOGUE_IMAGE_H_
