/*
 * Converts between a record text and the bytes of its slot. HeldSlot cuts one slot out of a file's
 * bytes, and ReadRecordSlot checks the length word against the slot size before DecodeRecordSlot
 * copies any text.
 */
#include "services/record_slot.h"

#include <algorithm>
#include <cstring>

namespace quiv {

namespace {

// Byte `at` of `held`, 00h past its end.
unsigned char HeldByte(std::string_view held, std::size_t at) {
  return at < held.size() ? static_cast<unsigned char>(held[at]) : 0;
}

// The record text bytes that `held` holds of a slot with `length` of them.
std::string_view HeldText(std::string_view held, std::size_t length) {
  // Keeps the unsigned subtraction below from wrapping when fewer than two bytes are held.
  if (held.size() <= kLengthWordSize) return {};
  return held.substr(kLengthWordSize, std::min(length, held.size() - kLengthWordSize));
}

}  // namespace

std::size_t EncodeRecordSlot(std::string_view text, char* slot) {
  slot[0] = static_cast<char>(text.size() & 0xFF);
  slot[1] = static_cast<char>((text.size() >> 8) & 0xFF);
  if (!text.empty()) std::memcpy(slot + kLengthWordSize, text.data(), text.size());
  return kLengthWordSize + text.size();
}

std::uint16_t RecordSlotLength(std::string_view held) {
  return static_cast<std::uint16_t>(HeldByte(held, 0) | (HeldByte(held, 1) << 8));
}

bool DecodeRecordSlot(std::string_view held, std::size_t length, Text& text) {
  const std::string_view have = HeldText(held, length);
  text.assign(have);
  // Pads what the file lacks: length 5 with only "AB" held gives "AB" and three 00h bytes.
  text.resize(length, '\0');
  return held.size() < kLengthWordSize + length;
}

SlotReading ReadRecordSlot(std::string_view held, std::size_t slot_length, Text& text) {
  SlotReading reading;
  reading.length = RecordSlotLength(held);
  reading.fits = reading.length <= slot_length - kLengthWordSize;
  // When the length does not fit, past_end stays false even if the word itself was cut short.
  if (reading.fits) reading.past_end = DecodeRecordSlot(held, reading.length, text);
  return reading;
}

std::string_view HeldSlot(std::string_view file_bytes, std::int32_t record,
                          std::size_t slot_length) {
  // Records count from 1, so record 3 of 80-byte slots starts at 160.
  const std::size_t offset = static_cast<std::size_t>(record - 1) * slot_length;
  if (offset >= file_bytes.size()) return {};
  return file_bytes.substr(offset, slot_length);
}

}  // namespace quiv
