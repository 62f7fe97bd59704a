#include "services/loaded_records.h"

#include <utility>

#include "services/record_slot.h"
#include "services/run_time_error.h"

namespace quiv {

LoadedRecords::LoadedRecords(std::string_view bytes, std::size_t slot_length, std::string name)
    : bytes_(bytes), slot_length_(slot_length), name_(std::move(name)) {}

void LoadedRecords::Read(std::int32_t record, Text& text) {
  if (record < 1) Fail(name_ + ": there is no record " + std::to_string(record));
  const SlotReading reading =
      ReadRecordSlot(HeldSlot(bytes_, record, slot_length_), slot_length_, text);
  if (!reading.fits) {
    Fail(name_ + ": record " + std::to_string(record) + " has the length word " +
         std::to_string(reading.length) + ", more than its slot holds");
  }
  end_of_file_ = reading.past_end;
}

}  // namespace quiv
