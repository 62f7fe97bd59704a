#include "index/loader.h"

#include <cstdint>
#include <string>

#include "catalog/marks.h"
#include "catalog/record_fields.h"
#include "services/conversions.h"
#include "services/run_time_error.h"
#include "services/text.h"

namespace quiv {

namespace {

// The key of either kind fills the name key's length: the band code is
// padded with blanks.
Text KeyOf(const Text& record_text, IndexKey key) {
  if (key == IndexKey::kName) return FieldOf(record_text, kNameKeyField);
  return Join(FieldOf(record_text, kBandCodeField),
              BlankRun(kNameKeyField.width - kBandCodeField.width));
}

}  // namespace

LoadResult LoadIndexTable(LoadProgress& progress, LoadedRecords& records, IndexTable& table,
                          IndexKey key, float estimate, float step) {
  LoadResult result;
  // The record to read next (at most 4502); the meter is drawn from it as a
  // single, which holds it exactly.
  std::int32_t record = 2;
  Text record_text;  // one text for every record read
  bool stopped = false;
  while (!stopped) {
    for (float in_block = 0; in_block < step; in_block += 1) {
      records.Read(record, record_text);
      if (key == IndexKey::kBandCode && progress.EscPressed()) {
        result.escaped = true;
        return result;
      }
      if (records.EndOfFile() || EndsTheData(record_text)) {
        stopped = true;
        break;
      }
      const int entry = record - 1;
      if (entry > static_cast<int>(IndexTable::kCapacity)) {
        Fail("it holds more than " + std::to_string(IndexTable::kCapacity) +
             " data records, the most that the index table holds");
      }
      table.SetRecordNumber(static_cast<std::size_t>(entry), static_cast<std::int16_t>(record));
      FixedFieldCopy(KeyOf(record_text, key), table.Key(static_cast<std::size_t>(entry)));
      record += 1;
    }
    progress.ShowLoaded(static_cast<float>(record) + 1, estimate);
  }
  progress.ShowLoaded(estimate + 1, estimate);
  result.count = record - 2;
  return result;
}

}  // namespace quiv
