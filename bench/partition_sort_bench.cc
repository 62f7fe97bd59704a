// Timings of the partition sort over a full index table (4500 entries of 14
// bytes, 12-byte keys), beside std::sort over the same entries with the same
// signed-byte comparison. Every iteration sorts the same unsorted table: the
// copy that restores it runs with the timer paused, and its cost is shown on
// its own (RestoreCopy). AllEqual reports the time per key comparison
// (n(n-1)/2 of them) for comparing with Memcmp12, the time of one memcmp of
// 12 bytes in the same scan over the same table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/index_table.h"
#include "index/key_order.h"
#include "index/partition_sort.h"

namespace quiv {
namespace {

constexpr std::uint16_t kCount = IndexTable::kCapacity;
constexpr std::size_t kEntry = IndexTable::kEntrySize;

enum Kind { kRandomDistinct, kTwoKeys, kThreeKeys, kAllEqual, kAscending, kDescending };

std::vector<std::string> Keys(Kind kind) {
  std::mt19937 rng(1234);
  std::vector<std::string> keys;
  auto pad = [](std::string s) {
    s.resize(12, ' ');
    return s;
  };
  switch (kind) {
    case kRandomDistinct:
    case kAscending:
    case kDescending: {
      std::set<std::string> seen;
      while (keys.size() < kCount) {
        std::string name;
        const int length = 3 + static_cast<int>(rng() % 10);
        for (int n = 0; n < length; ++n) name.push_back(static_cast<char>('A' + rng() % 26));
        name = pad(name);
        if (seen.insert(name).second) keys.push_back(name);
      }
      if (kind != kRandomDistinct) {
        std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
          return CompareKeys(reinterpret_cast<const std::uint8_t*>(a.data()),
                             reinterpret_cast<const std::uint8_t*>(b.data()), 12) < 0;
        });
      }
      if (kind == kDescending) std::reverse(keys.begin(), keys.end());
      break;
    }
    case kTwoKeys:
    case kThreeKeys: {
      const std::string names[] = {pad("SMITH"), pad("JONES"), pad("BROWN")};
      const unsigned distinct = kind == kTwoKeys ? 2 : 3;
      for (std::size_t k = 0; k < kCount; ++k) keys.push_back(names[rng() % distinct]);
      break;
    }
    case kAllEqual:
      keys.assign(kCount, pad("SAME NAME"));
      break;
  }
  return keys;
}

// The unsorted table as bytes of the index table's block.
std::vector<std::uint8_t> Block(Kind kind) {
  IndexTable table;
  const std::vector<std::string> keys = Keys(kind);
  for (std::size_t k = 1; k <= kCount; ++k) {
    table.SetRecordNumber(k, static_cast<std::int16_t>(k + 1));
    std::memcpy(table.Key(k).data(), keys[k - 1].data(), 12);
  }
  return {table.Block().begin(), table.Block().end()};
}

void ReportPerComparison(benchmark::State& state, Kind kind) {
  if (kind == kAllEqual) {
    state.counters["per_comparison"] = benchmark::Counter(
        static_cast<double>(kCount) * (kCount - 1) / 2,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
}

void PartitionSortBench(benchmark::State& state, Kind kind) {
  const std::vector<std::uint8_t> unsorted = Block(kind);
  std::vector<std::uint8_t> block = unsorted;
  std::vector<std::uint16_t> stack(BoundStackWords(kCount));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(block.data(), unsorted.data(), block.size());
    state.ResumeTiming();
    PartitionSort(14, 3, 12, stack, block, 14, kCount);
    benchmark::ClobberMemory();
  }
  ReportPerComparison(state, kind);
}

struct Entry {
  std::uint8_t bytes[kEntry];
};
static_assert(sizeof(Entry) == kEntry);

void StdSortBench(benchmark::State& state, Kind kind) {
  const std::vector<std::uint8_t> block = Block(kind);
  std::vector<Entry> unsorted(kCount);
  std::memcpy(unsorted.data(), block.data() + kEntry, kCount * kEntry);
  std::vector<Entry> entries = unsorted;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(entries.data(), unsorted.data(), kCount * kEntry);
    state.ResumeTiming();
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return KeyGreater12(b.bytes + 2, a.bytes + 2);
    });
    benchmark::ClobberMemory();
  }
}

// One memcmp of 12 bytes per entry, each entry against the middle one, as a
// scan does; the time per memcmp is the figure to compare with AllEqual's
// per_comparison.
void Memcmp12(benchmark::State& state) {
  const std::vector<std::uint8_t> block = Block(kAllEqual);
  const std::uint8_t* pivot = block.data() + (kCount / 2) * kEntry + 2;
  for (auto _ : state) {
    std::uint32_t passed = 0;
    for (std::size_t k = 1; k <= kCount; ++k) {
      const std::uint8_t* key = block.data() + k * kEntry + 2;
      benchmark::DoNotOptimize(key);
      passed += std::memcmp(key, pivot, 12) <= 0;
    }
    benchmark::DoNotOptimize(passed);
  }
  state.counters["per_memcmp"] = benchmark::Counter(
      kCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The restore copy alone, with the timer running.
void RestoreCopy(benchmark::State& state) {
  const std::vector<std::uint8_t> unsorted = Block(kRandomDistinct);
  std::vector<std::uint8_t> block = unsorted;
  for (auto _ : state) {
    std::memcpy(block.data(), unsorted.data(), block.size());
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(PartitionSortBench, RandomDistinct, kRandomDistinct);
BENCHMARK_CAPTURE(StdSortBench, RandomDistinct, kRandomDistinct);
BENCHMARK_CAPTURE(PartitionSortBench, TwoKeys, kTwoKeys);
BENCHMARK_CAPTURE(StdSortBench, TwoKeys, kTwoKeys);
BENCHMARK_CAPTURE(PartitionSortBench, ThreeKeys, kThreeKeys);
BENCHMARK_CAPTURE(StdSortBench, ThreeKeys, kThreeKeys);
BENCHMARK_CAPTURE(PartitionSortBench, AllEqual, kAllEqual);
BENCHMARK_CAPTURE(StdSortBench, AllEqual, kAllEqual);
BENCHMARK_CAPTURE(PartitionSortBench, Ascending, kAscending);
BENCHMARK_CAPTURE(StdSortBench, Ascending, kAscending);
BENCHMARK_CAPTURE(PartitionSortBench, Descending, kDescending);
BENCHMARK_CAPTURE(StdSortBench, Descending, kDescending);
BENCHMARK(Memcmp12);
BENCHMARK(RestoreCopy);

}  // namespace
}  // namespace quiv

BENCHMARK_MAIN();
