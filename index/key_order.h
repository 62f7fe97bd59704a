// The order of index keys: two keys of the same length are compared byte by
// byte from the first, each byte read as a signed 8-bit number, so that 80h
// to FFh sort before 00h to 7Fh; the first differing pair decides, and keys
// with all pairs equal are equal. The functions read the key bytes where
// they lie, exactly the bytes named and no others. The fixed-length forms
// read 12 and 3 bytes a word at a time and give the same results as the
// general one.
#ifndef QUIVSORT_INDEX_KEY_ORDER_H_
#define QUIVSORT_INDEX_KEY_ORDER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quiv {
namespace key_order_detail {

// The bits of a byte, and the top bit of every byte of a word of 8, 4 and 3
// bytes: flipping those turns signed-byte order into unsigned order.
inline constexpr int kByteBits = 8;
inline constexpr std::uint64_t kTopBits8 = 0x8080808080808080ULL;
inline constexpr std::uint32_t kTopBits4 = 0x80808080U;
inline constexpr std::uint32_t kTopBits3 = 0x808080U;
// A 12-byte key is read as its first 8 bytes, then the 4 after them.
inline constexpr std::size_t kKeyHeadBytes = 8;

// Loads bytes where they lie and turns them into an unsigned number whose
// order is the signed-byte order of the bytes: most significant byte first,
// each byte with its top bit flipped.
inline std::uint64_t Ordered8(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w ^ kTopBits8;
}

inline std::uint32_t Ordered4(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap32(w);
  return w ^ kTopBits4;
}

inline std::uint32_t Ordered3(const std::uint8_t* p) {
  return ((std::uint32_t{p[0]} << (2 * kByteBits)) | (std::uint32_t{p[1]} << kByteBits) | p[2]) ^
         kTopBits3;
}

// Ordered3 of the 3 bytes at `p`, read as one word of 4: requires that the
// byte after them may be read (its value does not matter).
inline std::uint32_t Ordered3Wide(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap32(w);
  return (w >> kByteBits) ^ kTopBits3;
}

}  // namespace key_order_detail

// -1, 0 or 1 as the `length` bytes at `a` are less than, equal to or greater
// than those at `b`.
inline int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
  for (std::size_t n = 0; n < length; ++n) {
    const auto x = static_cast<std::int8_t>(a[n]);
    const auto y = static_cast<std::int8_t>(b[n]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// True when the 12 bytes at `a` are greater than the 12 bytes at `b`.
inline bool KeyGreater12(const std::uint8_t* a, const std::uint8_t* b) {
  using namespace key_order_detail;
  const std::uint64_t a8 = Ordered8(a);
  const std::uint64_t b8 = Ordered8(b);
  if (a8 != b8) return a8 > b8;
  return Ordered4(a + kKeyHeadBytes) > Ordered4(b + kKeyHeadBytes);
}

// True when the 3 bytes at `a` are greater than the 3 bytes at `b`.
inline bool KeyGreater3(const std::uint8_t* a, const std::uint8_t* b) {
  using namespace key_order_detail;
  return Ordered3(a) > Ordered3(b);
}

}  // namespace quiv

#endif  // QUIVSORT_INDEX_KEY_ORDER_H_
