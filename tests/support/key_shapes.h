// Tables of index keys in the shapes that the partition sort is tested and
// measured on: distinct keys in random, ascending and descending order, keys
// drawn from a few distinct values, organ pipes, and the band codes of the
// listing. Every table is made from a seed alone, so a test and a benchmark
// that name the same shape, count, key length and seed get the same keys.
// For tests and benchmarks only; the program does not use it.
#ifndef QUIVSORT_TESTS_SUPPORT_KEY_SHAPES_H_
#define QUIVSORT_TESTS_SUPPORT_KEY_SHAPES_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/key_order.h"

namespace quiv {

enum class KeyShape {
  kRandomDistinct,  // distinct keys in random order
  kAscending,       // distinct keys, ascending
  kDescending,      // distinct keys, descending
  kAllEqual,        // one key for every entry
  kTwoKeys,         // 2, 3, 10 and 100 distinct keys in random order
  kThreeKeys,
  kTenKeys,
  kHundredKeys,
  kOrganPipe,      // ascending distinct keys to the middle, then the same descending
  kOrganPipePeak,  // the same, with the largest key once at the middle
  kBandCodes,      // three-byte band codes: a few numbers left-aligned, blanks, letters
};

inline constexpr KeyShape kAllKeyShapes[] = {
    KeyShape::kRandomDistinct, KeyShape::kAscending,   KeyShape::kDescending,
    KeyShape::kAllEqual,       KeyShape::kTwoKeys,     KeyShape::kThreeKeys,
    KeyShape::kTenKeys,        KeyShape::kHundredKeys, KeyShape::kOrganPipe,
    KeyShape::kOrganPipePeak,  KeyShape::kBandCodes};

inline const char* KeyShapeName(KeyShape shape) {
  switch (shape) {
    case KeyShape::kRandomDistinct:
      return "RandomDistinct";
    case KeyShape::kAscending:
      return "Ascending";
    case KeyShape::kDescending:
      return "Descending";
    case KeyShape::kAllEqual:
      return "AllEqual";
    case KeyShape::kTwoKeys:
      return "TwoKeys";
    case KeyShape::kThreeKeys:
      return "ThreeKeys";
    case KeyShape::kTenKeys:
      return "TenKeys";
    case KeyShape::kHundredKeys:
      return "HundredKeys";
    case KeyShape::kOrganPipe:
      return "OrganPipe";
    case KeyShape::kOrganPipePeak:
      return "OrganPipePeak";
    case KeyShape::kBandCodes:
      return "BandCodes";
  }
  return "?";
}

using KeyBytes = std::array<std::uint8_t, 12>;

// `count` 12-byte keys of the given shape, where the shape holds for the
// first `key_length` bytes (12 or 3). With a key length of 3 the nine bytes
// behind the key are blanks, or random bytes when `noise_behind` is set
// (they must not change the order). Band codes are three bytes; with a key
// length of 12 they are followed by nine blanks, as the loader makes them.
inline std::vector<KeyBytes> MakeKeys(KeyShape shape, std::size_t count, std::size_t key_length,
                                      std::uint32_t seed, bool noise_behind = false) {
  std::mt19937 rng(seed);
  // Key bytes: capitals, digits, the blank and a few bytes from 80h up,
  // which sort before all the others.
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \x80\x8E\x99\xE1";
  constexpr std::size_t kSymbols = sizeof kAlphabet - 1;
  auto less = [&](const KeyBytes& a, const KeyBytes& b) {
    return CompareKeys(a.data(), b.data(), key_length) < 0;
  };
  auto blank_key = [] {
    KeyBytes k;
    k.fill(' ');
    return k;
  };
  // `n` keys distinct in their first key_length bytes, in random order.
  auto distinct = [&](std::size_t n) {
    std::vector<KeyBytes> keys;
    std::set<std::string> seen;
    while (keys.size() < n) {
      KeyBytes k = blank_key();
      const std::size_t length =
          key_length == 12 ? 3 + rng() % 10 : key_length;  // names are blank-padded
      for (std::size_t b = 0; b < length; ++b) {
        k[b] = static_cast<std::uint8_t>(kAlphabet[rng() % kSymbols]);
      }
      if (seen.insert(std::string(k.begin(), k.begin() + key_length)).second) keys.push_back(k);
    }
    return keys;
  };
  auto pick_from = [&](const std::vector<KeyBytes>& values) {
    std::vector<KeyBytes> keys;
    for (std::size_t n = 0; n < count; ++n) keys.push_back(values[rng() % values.size()]);
    return keys;
  };

  std::vector<KeyBytes> keys;
  switch (shape) {
    case KeyShape::kRandomDistinct:
      keys = distinct(count);
      break;
    case KeyShape::kAscending:
    case KeyShape::kDescending:
      keys = distinct(count);
      std::sort(keys.begin(), keys.end(), less);
      if (shape == KeyShape::kDescending) std::reverse(keys.begin(), keys.end());
      break;
    case KeyShape::kAllEqual:
      keys = pick_from(distinct(1));
      break;
    case KeyShape::kTwoKeys:
      keys = pick_from(distinct(2));
      break;
    case KeyShape::kThreeKeys:
      keys = pick_from(distinct(3));
      break;
    case KeyShape::kTenKeys:
      keys = pick_from(distinct(10));
      break;
    case KeyShape::kHundredKeys:
      keys = pick_from(distinct(100));
      break;
    case KeyShape::kOrganPipe: {
      std::vector<KeyBytes> values = distinct((count + 1) / 2);
      std::sort(values.begin(), values.end(), less);
      for (std::size_t n = 0; n < count; ++n) keys.push_back(values[std::min(n, count - 1 - n)]);
      break;
    }
    case KeyShape::kOrganPipePeak: {
      // Keys 0 to p - 1 rising, then p down to 1 (down to 0 for an odd
      // count), where p is count / 2.
      const std::size_t peak = count / 2;
      std::vector<KeyBytes> values = distinct(peak + 1);
      std::sort(values.begin(), values.end(), less);
      for (std::size_t n = 0; n < count; ++n) keys.push_back(values[n < peak ? n : 2 * peak - n]);
      break;
    }
    case KeyShape::kBandCodes: {
      // Most records carry one of a few bands; some a blank code, some a
      // letter code, a few any number from 1 to 999.
      auto code = [&](const std::string& text) {
        KeyBytes k = blank_key();
        std::copy(text.begin(), text.end(), k.begin());
        return k;
      };
      std::vector<KeyBytes> common;
      for (int n = 0; n < 20; ++n) common.push_back(code(std::to_string(1 + rng() % 999)));
      const KeyBytes letters[] = {code("A"), code("B"), code("C"), code("AB")};
      for (std::size_t n = 0; n < count; ++n) {
        const std::uint32_t roll = rng() % 100;
        if (roll < 70) {
          keys.push_back(common[rng() % common.size()]);
        } else if (roll < 85) {
          keys.push_back(blank_key());
        } else if (roll < 95) {
          keys.push_back(letters[rng() % 4]);
        } else {
          keys.push_back(code(std::to_string(1 + rng() % 999)));
        }
      }
      break;
    }
  }
  if (noise_behind) {
    for (KeyBytes& k : keys) {
      for (std::size_t b = key_length; b < 12; ++b) k[b] = static_cast<std::uint8_t>(rng());
    }
  }
  return keys;
}

}  // namespace quiv

#endif  // QUIVSORT_TESTS_SUPPORT_KEY_SHAPES_H_
