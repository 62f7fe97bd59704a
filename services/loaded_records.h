// A record file read from bytes already in memory: the catalogue as a run
// loaded it. Records are read by number exactly as the open-file table reads
// them from the file that held these bytes (the same slot decoder): bytes
// past the end read as 00h and set the end-of-file indicator, and a length
// word above the slot's room raises. Nothing here touches a file. The
// records are the run's catalogue: a cause is about it, without a name of
// its own.
#ifndef QUIVSORT_SERVICES_LOADED_RECORDS_H_
#define QUIVSORT_SERVICES_LOADED_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/text.h"

namespace quiv {

class LoadedRecords {
 public:
  // Records of `slot_length`-byte slots (at least 2) in `bytes`, which must
  // outlive this object.
  LoadedRecords(std::string_view bytes, std::size_t slot_length);

  // Sets `text` to record `record`, reusing its storage, and the end-of-file
  // indicator to whether any byte of its length word or text lay past the
  // end of the bytes. Raises a RunTimeError, leaving both alone, for a
  // record below 1 or a length word above slot_length - 2.
  void Read(std::int32_t record, Text& text);

  // As Read, but returns false for a length word above slot_length - 2
  // instead of raising (`text` and the indicator are then left alone): for
  // a look at records that the run does not use.
  bool ReadIfReadable(std::int32_t record, Text& text);

  // The number of records whose slot begins within the bytes, a last slot
  // cut short included.
  std::int32_t RecordCount() const;

  // The end-of-file indicator of the last Read; false before any.
  bool EndOfFile() const { return end_of_file_; }

 private:
  std::string_view bytes_;
  std::size_t slot_length_;
  bool end_of_file_ = false;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_LOADED_RECORDS_H_
