// Compares, for every one of the 2^32 bit patterns of a single, the number
// text that the program makes (its 16 significant digits from the standard
// library's correctly rounded conversion) with the number text made from
// the single's exact decimal expansion, written out digit by digit here.
// The two must agree everywhere; this is the check that showed it. It takes
// minutes on all cores, so it is built with the other tools but not run by
// the tests.
//
//   check_number_texts [--threads N] [--first BITS] [--last BITS]
//
// Prints the number of patterns checked, the run time and the first
// differing patterns (at most 20); exits 0 when every text is identical.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/number_text.h"

namespace {

// The number text from the exact expansion: the single is m x 2^e with m
// below 2^24, so it is m x 2^e digits when e >= 0 and m x 5^-e with the point
// -e places from the right when e < 0. Its digits are then rounded half up to
// 16 and to 7 as whole numbers, and laid out by the places of the first and
// last digit kept: a way of its own to each step, so that the check shares
// no code with the program's texts.
namespace expansion {

struct Decimal {
  std::string digits;
  int point = 0;
};

// Multiplies a little-endian base-10 digit vector by a factor below 2^32.
void MultiplyDigits(std::vector<unsigned char>& digits, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (unsigned char& digit : digits) {
    const std::uint64_t product = digit * factor + carry;
    digit = static_cast<unsigned char>(product % 10);
    carry = product / 10;
  }
  while (carry != 0) {
    digits.push_back(static_cast<unsigned char>(carry % 10));
    carry /= 10;
  }
}

Decimal ExactDecimal(float magnitude) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t exponent_field = (bits >> 23) & 0xFF;
  std::uint32_t significand = bits & 0x7FFFFF;
  int exponent = -149;
  if (exponent_field != 0) {
    significand |= 0x800000;
    exponent = static_cast<int>(exponent_field) - 150;
  }
  std::vector<unsigned char> digits;
  for (std::uint32_t rest = significand; rest != 0; rest /= 10) {
    digits.push_back(static_cast<unsigned char>(rest % 10));
  }
  int fraction_digits = 0;
  // By 2^k or 5^k up to thirteen factors at a time: the same product, in a
  // thirteenth of the passes over the digits.
  const int factors = exponent > 0 ? exponent : -exponent;
  const std::uint64_t base = exponent > 0 ? 2 : 5;
  for (int done = 0; done < factors;) {
    const int step = std::min(13, factors - done);
    std::uint64_t factor = 1;
    for (int i = 0; i < step; ++i) factor *= base;
    MultiplyDigits(digits, factor);
    done += step;
  }
  if (exponent < 0) fraction_digits = -exponent;
  Decimal decimal;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    decimal.digits.push_back(static_cast<char>('0' + *it));
  }
  decimal.point = static_cast<int>(digits.size()) - fraction_digits;
  return decimal;
}

// The exact expansion rounded half up to 16 significant digits and that
// rounded half up to 7, in integer arithmetic: the 7 digits as a number from
// 10^6 to 10^7 - 1, and the decimal exponent of the first of them.
struct Rounded {
  std::uint64_t digits = 0;
  int exponent = 0;
};

Rounded SevenDigits(const Decimal& exact) {
  constexpr std::uint64_t kSixteen = 10'000'000'000'000'000;  // 10^16
  constexpr std::uint64_t kNine = 1'000'000'000;              // 10^9
  constexpr std::uint64_t kSeven = 10'000'000;                // 10^7
  Rounded rounded{0, exact.point - 1};
  std::uint64_t first16 = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    const int digit = i < exact.digits.size() ? exact.digits[i] - '0' : 0;
    first16 = first16 * 10 + static_cast<std::uint64_t>(digit);
  }
  if (exact.digits.size() > 16 && exact.digits[16] >= '5') ++first16;
  if (first16 == kSixteen) {
    first16 /= 10;
    ++rounded.exponent;
  }
  rounded.digits = (first16 + kNine / 2) / kNine;
  if (rounded.digits == kSeven) {
    rounded.digits /= 10;
    ++rounded.exponent;
  }
  return rounded;
}

// The text of a positive magnitude: its significant digits (trailing zeros
// dropped) with the point placed, when the first digit stands at most six
// places left of the point and the last at most seven right of it;
// otherwise one digit, the point and the rest, and a signed exponent of at
// least two digits.
std::string DigitsOf(float magnitude) {
  Rounded rounded = SevenDigits(ExactDecimal(magnitude));
  while (rounded.digits % 10 == 0) rounded.digits /= 10;
  const std::string digits = std::to_string(rounded.digits);
  const int first = rounded.exponent;
  const int last = first - static_cast<int>(digits.size()) + 1;
  if (first < 7 && last >= -7) {
    if (last >= 0) return digits + std::string(static_cast<std::size_t>(last), '0');
    if (first >= 0) {
      const auto whole = static_cast<std::size_t>(first + 1);
      return digits.substr(0, whole) + "." + digits.substr(whole);
    }
    return "." + std::string(static_cast<std::size_t>(-first - 1), '0') + digits;
  }
  char exponent[8];
  std::snprintf(exponent, sizeof exponent, "E%+03d", first);
  return digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + exponent;
}

std::string NumberText(float value) {
  const std::string sign = std::signbit(value) && value != 0.0f ? "-" : " ";
  if (std::isnan(value)) return sign + "NAN";
  if (std::isinf(value)) return sign + "INF";
  if (value == 0.0f) return " 0";
  return sign + DigitsOf(std::fabs(value));
}

}  // namespace expansion

struct Difference {
  std::uint32_t bits;
  std::string expected;
  std::string made;
};

constexpr std::size_t kKeptDifferences = 20;
constexpr std::uint64_t kChunk = 1 << 16;

std::uint32_t ParseBits(const char* text) {
  return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0));
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::uint64_t first = 0, last = 0xFFFFFFFF;
  constexpr const char* kUsage =
      "usage: check_number_texts [--threads N] [--first BITS] [--last BITS]\n";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  if (argc % 2 == 0) {  // an option without its value
    std::fputs(kUsage, stderr);
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--threads") == 0) {
      threads = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
    } else if (std::strcmp(argv[i], "--first") == 0) {
      first = ParseBits(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--last") == 0) {
      last = ParseBits(argv[i + 1]);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (last < first) std::swap(first, last);

  const auto start = std::chrono::steady_clock::now();
  std::atomic<std::uint64_t> next{first};
  std::atomic<std::uint64_t> differing{0};
  std::mutex kept_mutex;
  std::vector<Difference> kept;
  auto work = [&] {
    std::vector<Difference> mine;
    std::uint64_t my_differing = 0;
    for (;;) {
      const std::uint64_t begin = next.fetch_add(kChunk);
      if (begin > last) break;
      const std::uint64_t end = std::min(begin + kChunk - 1, last);
      for (std::uint64_t bits = begin; bits <= end; ++bits) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        std::string expected = expansion::NumberText(value);
        std::string made = quiv::NumberText(value);
        if (expected != made) {
          ++my_differing;
          if (mine.size() < kKeptDifferences) {
            mine.push_back(
                {static_cast<std::uint32_t>(bits), std::move(expected), std::move(made)});
          }
        }
      }
    }
    differing += my_differing;
    const std::lock_guard<std::mutex> lock(kept_mutex);
    kept.insert(kept.end(), mine.begin(), mine.end());
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
  for (std::thread& thread : pool) thread.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::sort(kept.begin(), kept.end(),
            [](const Difference& a, const Difference& b) { return a.bits < b.bits; });
  if (kept.size() > kKeptDifferences) kept.resize(kKeptDifferences);
  std::printf("patterns %08llx-%08llx: %llu checked on %u threads in %.1f s, %llu differ\n",
              static_cast<unsigned long long>(first), static_cast<unsigned long long>(last),
              static_cast<unsigned long long>(last - first + 1), threads, seconds,
              static_cast<unsigned long long>(differing.load()));
  for (const Difference& d : kept) {
    std::printf("  %08x: expansion \"%s\", program \"%s\"\n", d.bits, d.expected.c_str(),
                d.made.c_str());
  }
  return differing == 0 ? 0 : 1;
}
