// The bytes of a new catalogue, built in memory: each record put writes a
// length word and its text at the record's slot and touches nothing else of
// it, a gap before a slot holds 00h, and the image ends where the furthest
// record ends, exactly as record writes to an empty file would leave it. A
// builder only: it reads and writes no file and shows nothing. An image may
// also be sent out as it is built, a part at a time, to a sink that puts
// each part at its place (a new file): it then holds only a window of its
// bytes, and the sink ends up with every byte the whole image would hold.
#ifndef QUIVSORT_CATALOG_CATALOGUE_IMAGE_H_
#define QUIVSORT_CATALOG_CATALOGUE_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>

namespace quiv {

class CatalogueImage {
 public:
  // Takes `bytes` that belong at byte `offset` of the image.
  using Sink = std::function<void(std::string_view bytes, std::size_t offset)>;

  // An empty image, with room for about `expected_size` bytes.
  explicit CatalogueImage(std::size_t expected_size);
  // An empty image sent out to `sink`, holding at most `window` bytes (at
  // least a slot): once a put lies past them, the bytes before its slot go
  // to the sink. A put of a slot whose start has gone out sends that slot's
  // bytes to the sink at once. When the sink raises, nothing more is sent
  // and the puts go on as if it had not, and Finish raises that failure:
  // a fault of a put comes first, as when the whole image is built before
  // it is written.
  CatalogueImage(std::size_t window, Sink sink);

  // Puts `text` as record `record` (1 or more; record 1 is the control
  // header), over what an earlier put left at that slot's start. Raises a
  // RunTimeError, changing nothing, for a text longer than a slot holds.
  void Put(std::int32_t record, std::string_view text);

  // The image's bytes; valid until the next Put. For an image without a
  // sink.
  std::string_view bytes() const { return {bytes_.get(), size_}; }

  // Sends the bytes still held to the sink; after it, the sink has had the
  // whole image. Raises what the sink raised, if it did. For an image with a
  // sink.
  void Finish();

 private:
  // Room for `capacity` bytes, keeping those of the image.
  void Grow(std::size_t capacity);
  // Put, for an image with a sink, of the slot bytes from `offset` to `end`.
  void PutSent(std::string_view text, std::size_t offset, std::size_t end);
  // Hands `bytes` to the sink unless it has failed; keeps its failure.
  void Send(std::string_view bytes, std::size_t offset);

  // The image is the first size_ bytes; the rest are left uninitialised
  // (filling them costs as much as the whole rewrite) and become the gap
  // before a slot, 00h, only when a later slot is written.
  // With a sink, bytes_ holds the bytes from base_ on, and those before
  // base_ have gone to the sink; size_ is the whole image's size.
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  std::size_t base_ = 0;
  Sink sink_;
  std::exception_ptr sink_failure_;
};

}  // namespace quiv

#endif  // QUIVSORT_CATALOG_CATALOGUE_IMAGE_H_
