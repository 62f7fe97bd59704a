// How a record lies in its slot of a record file: a 16-bit little-endian
// length word L, then the L bytes of the record text; the rest of the slot
// is not part of the record. A slot that the end of the file cuts short
// reads as though every missing byte were 00h. These functions only encode
// and decode bytes: they touch no file, raise nothing and allocate nothing
// beyond the storage of the texts they are given.
#ifndef QUIVSORT_SERVICES_RECORD_SLOT_H_
#define QUIVSORT_SERVICES_RECORD_SLOT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/text.h"

namespace quiv {

inline constexpr std::size_t kLengthWordSize = 2;

// Writes the length word of `text`, then its bytes, to `slot`: exactly
// kLengthWordSize + text.size() bytes, the count it returns. Requires that
// `slot` has room for them and that text.size() fits the word (65535 at
// most).
std::size_t EncodeRecordSlot(std::string_view text, char* slot);

// The length word of a slot whose bytes, as far as the file holds them, are
// `held` (fewer than two when the file ends inside the word).
std::uint16_t RecordSlotLength(std::string_view held);

// Sets `text` to the `length` bytes of record text of a slot whose bytes,
// as far as the file holds them, are `held`; those the file lacks are 00h.
// Reuses the storage of `text`. Returns whether any byte of the length word
// or of the text lay past the end of `held`.
bool DecodeRecordSlot(std::string_view held, std::size_t length, Text& text);

// What a record read of one slot found.
struct SlotReading {
  std::uint16_t length = 0;  // the length word
  bool fits = false;         // the length word leaves room in the slot
  bool past_end = false;     // a byte of the word or the text lay past the end
};

// A record read of a slot of `slot_length` bytes (at least
// kLengthWordSize) whose bytes, as far as the file holds them, are `held`
// (at most `slot_length` of them): when its length word fits the slot, sets
// `text` to the record text (00h for bytes past the end), reusing its
// storage; otherwise leaves `text` alone. The one decoder of the open-file
// table's record reads and of records read from loaded bytes.
SlotReading ReadRecordSlot(std::string_view held, std::size_t slot_length, Text& text);

// The bytes that slot `record` (1 or more) of `slot_length`-byte slots
// holds of a file whose bytes are `file_bytes`: at most `slot_length`, none
// when the slot starts past the end.
std::string_view HeldSlot(std::string_view file_bytes, std::int32_t record,
                          std::size_t slot_length);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_RECORD_SLOT_H_
