/*
 * Decodes the records that the inline Read cannot serve as a view of the bytes; both decoding
 * paths share the buffer cut_short_, so a later decode can replace the text an earlier one
 * returned.
 */
#include "services/loaded_records.h"

#include "services/record_slot.h"
#include "services/run_time_error.h"

namespace quiv {

LoadedRecords::LoadedRecords(std::string_view bytes, std::size_t slot_length)
    : bytes_(bytes), slot_length_(slot_length) {}

std::string_view LoadedRecords::ReadCutShort(std::int32_t record) {
  // Read sends numbers below 1 here too, so they are refused before any slot is sought.
  if (record < 1) Fail("there is no record " + std::to_string(record));
  const std::string_view held = HeldSlot(bytes_, record, slot_length_);
  const SlotReading reading = ReadRecordSlot(held, slot_length_, cut_short_);
  if (!reading.fits) {
    Fail("record " + std::to_string(record) + "'s length word is " +
         std::to_string(reading.length) + ", where a record holds at most " +
         std::to_string(slot_length_ - kLengthWordSize) + " bytes");
  }
  // Set only once the length word has passed, so a refused record keeps the previous indicator.
  end_of_file_ = reading.past_end;
  return cut_short_;
}

std::optional<std::string_view> LoadedRecords::ReadIfReadable(std::int32_t record) {
  if (record < 1) Fail("there is no record " + std::to_string(record));
  const SlotReading reading =
      ReadRecordSlot(HeldSlot(bytes_, record, slot_length_), slot_length_, cut_short_);
  if (!reading.fits) return std::nullopt;
  end_of_file_ = reading.past_end;
  return std::string_view(cut_short_);
}

std::int32_t LoadedRecords::RecordCount() const {
  // Rounds up: with 80-byte slots, 80 bytes give 1, 81 give 2 and none give 0.
  return static_cast<std::int32_t>((bytes_.size() + slot_length_ - 1) / slot_length_);
}

}  // namespace quiv
