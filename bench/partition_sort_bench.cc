// The partition sort beside std::sort, over a full index table (4500
// entries of 14 bytes) of every key shape of tests/support/key_shapes.h, with key
// lengths 12 (the name key) and 3 (the band code). Each iteration restores
// the unsorted table and times the partition sort, then restores the same
// entries and times std::sort with the same signed-byte comparison, so the
// two run side by side under the same conditions; the restore copies are not
// timed. The reported time is the partition sort's; the counters give both
// mean times per sort (sort_us, std_us), their ratio (ratio = sort_us /
// std_us) and the key comparisons that the partition sort makes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "index/index_table.h"
#include "index/key_order.h"
#include "index/partition_sort.h"
#include "tests/support/counted_sort.h"
#include "tests/support/key_shapes.h"

namespace quiv {
namespace {

constexpr std::uint16_t kCount = IndexTable::kCapacity;
constexpr std::size_t kEntry = IndexTable::kEntrySize;

// The unsorted table as the bytes of an index table's block.
std::vector<std::uint8_t> Block(KeyShape shape, std::uint16_t key_length) {
  IndexTable table;
  const std::vector<KeyBytes> keys = MakeKeys(shape, kCount, key_length, 1234);
  for (std::size_t k = 1; k <= kCount; ++k) {
    table.SetRecordNumber(k, static_cast<std::int16_t>(k + 1));
    std::memcpy(table.Key(k).data(), keys[k - 1].data(), 12);
  }
  return {table.Block().begin(), table.Block().end()};
}

struct Entry {
  std::uint8_t bytes[kEntry];
};
static_assert(sizeof(Entry) == kEntry);

template <std::uint16_t kKeyLength>
void StdSort(std::vector<Entry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if constexpr (kKeyLength == 12) {
      return KeyGreater12(b.bytes + 2, a.bytes + 2);
    } else {
      return KeyGreater3(b.bytes + 2, a.bytes + 2);
    }
  });
}

template <std::uint16_t kKeyLength>
void SortBesideStdSort(benchmark::State& state, KeyShape shape) {
  using Clock = std::chrono::steady_clock;
  const std::vector<std::uint8_t> unsorted = Block(shape, kKeyLength);
  std::vector<std::uint8_t> block = unsorted;
  std::vector<std::uint16_t> stack(BoundStackWords(kCount));
  std::vector<Entry> unsorted_entries(kCount);
  std::memcpy(unsorted_entries.data(), unsorted.data() + kEntry, kCount * kEntry);
  std::vector<Entry> entries = unsorted_entries;

  double sort_seconds = 0, std_seconds = 0;
  for (auto _ : state) {
    std::memcpy(block.data(), unsorted.data(), block.size());
    const auto t0 = Clock::now();
    PartitionSort(14, 3, kKeyLength, stack, block, 14, kCount);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    std::memcpy(entries.data(), unsorted_entries.data(), kCount * kEntry);
    const auto t2 = Clock::now();
    StdSort<kKeyLength>(entries);
    benchmark::ClobberMemory();
    const auto t3 = Clock::now();
    const double sort_time = std::chrono::duration<double>(t1 - t0).count();
    sort_seconds += sort_time;
    std_seconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(sort_time);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sort_us"] = sort_seconds / n * 1e6;
  state.counters["std_us"] = std_seconds / n * 1e6;
  state.counters["ratio"] = sort_seconds / std_seconds;

  std::memcpy(block.data(), unsorted.data(), block.size());
  SortTally tally;
  PartitionSort(14, 3, kKeyLength, stack, block, 14, kCount, tally);
  state.counters["comparisons"] = static_cast<double>(tally.comparisons);
}

void RegisterAll() {
  for (KeyShape shape : kAllKeyShapes) {
    const std::string name = KeyShapeName(shape);
    benchmark::RegisterBenchmark(("Key12/" + name).c_str(), SortBesideStdSort<12>, shape)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Key3/" + name).c_str(), SortBesideStdSort<3>, shape)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace
}  // namespace quiv

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  quiv::RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
