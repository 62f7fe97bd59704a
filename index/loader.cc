#include "index/loader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalog/marks.h"
#include "catalog/record_fields.h"
#include "services/conversions.h"
#include "services/run_time_error.h"
#include "services/text.h"

namespace quiv {

namespace {

// The field that makes the key of either kind; the key is filled up with
// blanks to the name key's length.
std::string_view KeyOf(std::string_view record_text, IndexKey key) {
  return FieldOf(record_text, key == IndexKey::kName ? kNameKeyField : kBandCodeField);
}

// Sets `key` to `field`, filled up with blanks, as FixedFieldCopy does: a
// field as long as the key (the name of every record but a short one) is
// one copy of fixed length, a shorter one (a band code) a fill of fixed
// length and its few bytes.
void SetKey(std::span<std::uint8_t, IndexTable::kKeyLength> key, std::string_view field) {
  if (field.size() >= key.size()) {
    std::memcpy(key.data(), field.data(), key.size());
    return;
  }
  std::memset(key.data(), kBlank, key.size());
  for (std::size_t at = 0; at < field.size(); ++at) key[at] = static_cast<std::uint8_t>(field[at]);
}

}  // namespace

LoadResult LoadIndexTable(LoadProgress& progress, LoadedRecords& records, IndexTable& table,
                          IndexKey key, float estimate, float step) {
  LoadResult result;
  // The record to read next (at most 4502); the meter is drawn from it as a
  // single, which holds it exactly.
  std::int32_t record = 2;
  bool stopped = false;
  while (!stopped) {
    for (float in_block = 0; in_block < step; in_block += 1) {
      const std::string_view record_text = records.Read(record);
      if (key == IndexKey::kBandCode && progress.EscPressed()) {
        result.escaped = true;
        return result;
      }
      if (records.EndOfFile() || EndsTheData(record_text)) {
        if (!records.EndOfFile()) result.data_end = record;
        stopped = true;
        break;
      }
      const int entry = record - 1;
      if (entry > static_cast<int>(IndexTable::kCapacity)) {
        Fail("it holds more than " + std::to_string(IndexTable::kCapacity) +
             " data records, the most that the index table holds");
      }
      table.SetRecordNumber(static_cast<std::size_t>(entry), static_cast<std::int16_t>(record));
      SetKey(table.Key(static_cast<std::size_t>(entry)), KeyOf(record_text, key));
      record += 1;
    }
    progress.ShowLoaded(static_cast<float>(record) + 1, estimate);
  }
  progress.ShowLoaded(estimate + 1, estimate);
  result.count = record - 2;
  return result;
}

RecordsLeftOut LeftOutOf(const LoadResult& result, LoadedRecords& records) {
  RecordsLeftOut left_out;
  if (result.data_end == 0) return left_out;
  left_out.first = result.data_end;
  left_out.last = std::max(records.RecordCount(), result.data_end);
  for (std::int32_t record = left_out.first; record <= left_out.last && !left_out.hold_text;
       ++record) {
    const std::optional<std::string_view> text = records.ReadIfReadable(record);
    left_out.hold_text = !text || !IsBlankText(*text);
  }
  return left_out;
}

}  // namespace quiv
