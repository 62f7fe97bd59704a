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
  text.resize(length, '\0');
  return held.size() < kLengthWordSize + length;
}

bool RecordSlotReadsAs(std::string_view file_bytes, std::int32_t record, std::size_t slot_length,
                       std::string_view text) {
  const std::size_t offset = static_cast<std::size_t>(record - 1) * slot_length;
  const std::string_view held =
      offset < file_bytes.size() ? file_bytes.substr(offset) : std::string_view();
  if (RecordSlotLength(held) != text.size()) return false;
  const std::string_view have = HeldText(held, text.size());
  return text.substr(0, have.size()) == have &&
         text.find_first_not_of('\0', have.size()) == std::string_view::npos;
}

}  // namespace quiv
