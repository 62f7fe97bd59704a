#include "services/loaded_records.h"

#include "services/record_slot.h"
#include "services/run_time_error.h"

namespace quiv {

LoadedRecords::LoadedRecords(std::string_view bytes, std::size_t slot_length)
    : bytes_(bytes), slot_length_(slot_length) {}

void LoadedRecords::Read(std::int32_t record, Text& text) {
  if (!ReadIfReadable(record, text)) {
    const SlotReading reading =
        ReadRecordSlot(HeldSlot(bytes_, record, slot_length_), slot_length_, text);
    Fail("record " + std::to_string(record) + "'s length word is " +
         std::to_string(reading.length) + ", where a record holds at most " +
         std::to_string(slot_length_ - kLengthWordSize) + " bytes");
  }
}

bool LoadedRecords::ReadIfReadable(std::int32_t record, Text& text) {
  if (record < 1) Fail("there is no record " + std::to_string(record));
  const SlotReading reading =
      ReadRecordSlot(HeldSlot(bytes_, record, slot_length_), slot_length_, text);
  if (!reading.fits) return false;
  end_of_file_ = reading.past_end;
  return true;
}

std::int32_t LoadedRecords::RecordCount() const {
  return static_cast<std::int32_t>((bytes_.size() + slot_length_ - 1) / slot_length_);
}

}  // namespace quiv
