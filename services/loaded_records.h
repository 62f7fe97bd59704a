// A record file read from bytes already in memory: the catalogue as a run
// loaded it. Records are read by number exactly as the open-file table reads
// them from the file that held these bytes (the same slot decoder): bytes
// past the end read as 00h and set the end-of-file indicator, and a length
// word above the slot's room raises. A record that its slot holds whole is
// read as a view of the loaded bytes, copied nowhere. Nothing here touches a
// file. The records are the run's catalogue: a cause is about it, without a
// name of its own.
#ifndef QUIVSORT_SERVICES_LOADED_RECORDS_H_
#define QUIVSORT_SERVICES_LOADED_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "services/record_slot.h"
#include "services/text.h"

namespace quiv {

class LoadedRecords {
 public:
  // Records of `slot_length`-byte slots (at least 2) in `bytes`, which must
  // outlive this object.
  LoadedRecords(std::string_view bytes, std::size_t slot_length);

  // The text of record `record`, and the end-of-file indicator set to
  // whether any byte of its length word or text lay past the end of the
  // bytes. The text is valid while the bytes are and until the next Read.
  // Raises a RunTimeError, leaving the indicator alone, for a record below 1
  // or a length word above slot_length - 2.
  std::string_view Read(std::int32_t record) {
    // A record that its slot holds whole, as good as every one, is read
    // here, inline: a sort reads each record twice and a listing up to
    // twice, 9,000 reads of a full catalogue.
    const std::size_t offset = static_cast<std::size_t>(record - 1) * slot_length_;
    if (record >= 1 && offset + kLengthWordSize <= bytes_.size()) {
      const std::size_t length =
          static_cast<unsigned char>(bytes_[offset]) |
          static_cast<std::size_t>(static_cast<unsigned char>(bytes_[offset + 1])) << 8;
      const std::size_t end = offset + kLengthWordSize + length;
      if (length <= slot_length_ - kLengthWordSize && end <= bytes_.size()) {
        end_of_file_ = false;
        return bytes_.substr(offset + kLengthWordSize, length);
      }
    }
    return ReadCutShort(record);
  }

  // As Read, but gives nothing for a length word above slot_length - 2
  // instead of raising (the indicator then left alone), and copies the
  // text: for a look at records that the run does not use. Valid until the
  // next Read.
  std::optional<std::string_view> ReadIfReadable(std::int32_t record);

  // The number of records whose slot begins within the bytes, a last slot
  // cut short included.
  std::int32_t RecordCount() const;

  // The end-of-file indicator of the last Read; false before any.
  bool EndOfFile() const { return end_of_file_; }

 private:
  // Read, for a record that its slot does not hold whole.
  std::string_view ReadCutShort(std::int32_t record);

  std::string_view bytes_;
  std::size_t slot_length_;
  bool end_of_file_ = false;
  Text cut_short_;  // the text of a record that the end of the bytes cuts
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_LOADED_RECORDS_H_
