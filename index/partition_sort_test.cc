#include "index/partition_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/index_table.h"
#include "index/key_order.h"
#include "index/partition_steps.h"
#include "index/sort_keys.h"
#include "services/run_time_error.h"
#include "tests/support/counted_sort.h"
#include "tests/support/key_shapes.h"

namespace quiv {
namespace {

constexpr std::uint16_t kBlankWords = 0x2020;  // a work area of blanks

// Entries 1 to n with record numbers 2 to n + 1 and the given keys, padded
// with blanks to 12 bytes; a bound stack of blanks with room to spare.
struct Fixture {
  IndexTable table;
  std::vector<std::uint16_t> stack;
  std::uint16_t count = 0;

  explicit Fixture(const std::vector<std::string>& keys)
      : stack(keys.size() + 8, kBlankWords), count(static_cast<std::uint16_t>(keys.size())) {
    for (std::size_t k = 1; k <= keys.size(); ++k) {
      table.SetRecordNumber(k, static_cast<std::int16_t>(k + 1));
      auto key = table.Key(k);
      std::fill(key.begin(), key.end(), std::uint8_t{' '});
      std::memcpy(key.data(), keys[k - 1].data(), std::min<std::size_t>(12, keys[k - 1].size()));
    }
  }

  SortTally Sort(std::uint16_t key_length = 12) {
    SortTally tally;
    PartitionSort(14, 3, key_length, stack, table.Block(), 14, count, tally);
    return tally;
  }

  std::vector<int> Records() const {
    std::vector<int> out;
    for (std::size_t k = 1; k <= count; ++k) out.push_back(table.RecordNumber(k));
    return out;
  }

  // The entry of position p before the sort: record p + 1 and its key.
  bool EntryZeroIsZero() const {
    auto block = table.Block();
    return std::all_of(block.begin(), block.begin() + 14, [](std::uint8_t b) { return b == 0; });
  }
};

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

struct OrderCase {
  const char* name;
  std::vector<std::string> keys;
  std::uint16_t key_length;
  std::vector<int> records;  // after the sort
};

class OrderOfEqualKeys : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderOfEqualKeys, LeavesTheEntriesInTheSortsOwnOrder) {
  const OrderCase& c = GetParam();
  Fixture f(c.keys);
  f.Sort(c.key_length);
  EXPECT_EQ(f.Records(), c.records);
  // The steps themselves, which every other test holds the sort to.
  Fixture steps(c.keys);
  SortByTheSteps(14, 3, c.key_length, steps.stack, steps.table.Block(), 14, steps.count);
  EXPECT_EQ(steps.Records(), c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderOfEqualKeys,
    testing::Values(
        OrderCase{"TwoDescending", {"B", "A"}, 12, {3, 2}},
        OrderCase{"TwoAscending", {"A", "B"}, 12, {2, 3}},
        OrderCase{"TwoEqual", {"A", "A"}, 12, {2, 3}},
        OrderCase{"ThreeEqual", {"X", "X", "X"}, 12, {2, 4, 3}},
        OrderCase{"FiveEqual", {"X", "X", "X", "X", "X"}, 12, {2, 6, 5, 3, 4}},
        OrderCase{"EightEqual", std::vector<std::string>(8, "X"), 12, {2, 6, 8, 3, 7, 4, 9, 5}},
        OrderCase{"BADAB", {"B", "A", "D", "A", "B"}, 12, {3, 5, 2, 6, 4}},
        OrderCase{"BABABAB", {"B", "A", "B", "A", "B", "A", "B"}, 12, {5, 3, 7, 6, 4, 8, 2}},
        OrderCase{"SignedFirstBytes",
                  {Bytes({0x82, 'Q'}), Bytes({0x41, 'Q'}), Bytes({0x20, 'Q'}), Bytes({0x61, 'Q'}),
                   Bytes({0x5A, 'Q'})},
                  12,
                  {2, 4, 3, 6, 5}},
        // The key is the first three bytes; what follows them must not count.
        OrderCase{"BandCodes",
                  {"  5ZZZ", " 12", "  5AAA", "100", "  7", "  5", " 12\x90"},
                  3,
                  {2, 4, 7, 6, 3, 8, 5}},
        OrderCase{"LeftAlignedBandCodes", {"100", "5  ", "12 "}, 3, {2, 4, 3}},
        OrderCase{"LastKeyByteDecides", {"ABCDEFGHIJKM", "ABCDEFGHIJKL"}, 12, {3, 2}},
        OrderCase{"ThirteenthByteIgnored", {"ABCDEFGHIJKL", "ABCDEFGHIJKL"}, 12, {2, 3}}),
    [](const testing::TestParamInfo<OrderCase>& p) { return std::string(p.param.name); });

TEST(PartitionSort, WorkedExampleLeavesScratchAndLevels) {
  Fixture f({"B", "A", "D", "A", "B"});
  const SortTally tally = f.Sort();
  EXPECT_EQ(f.Records(), (std::vector<int>{3, 5, 2, 6, 4}));
  EXPECT_EQ(f.table.RecordNumber(0), 2);
  EXPECT_EQ(std::string(f.table.Key(0).begin(), f.table.Key(0).end()), "B           ");
  EXPECT_EQ(f.stack[0], kBlankWords);  // word 0 is never written
  EXPECT_EQ(f.stack[1], 6);
  EXPECT_EQ(f.stack[2], 5);
  EXPECT_EQ(f.stack[3], 4);
  EXPECT_EQ(f.stack[4], kBlankWords);
  EXPECT_EQ(tally.exchanges, 4u);
}

TEST(PartitionSort, TwoDescendingKeysPassThroughEntryZero) {
  Fixture f({"B", "A"});
  f.Sort();
  EXPECT_EQ(f.table.RecordNumber(0), 2);
  EXPECT_EQ(f.table.Key(0)[0], 'B');
}

TEST(PartitionSort, NothingExchangedLeavesEntryZero) {
  for (const auto& keys : {std::vector<std::string>{"A", "B"}, std::vector<std::string>{"A", "A"},
                           std::vector<std::string>{"A", "B", "C", "D", "E", "F"}}) {
    Fixture f(keys);
    const SortTally tally = f.Sort();
    EXPECT_EQ(tally.exchanges, 0u);
    EXPECT_TRUE(f.EntryZeroIsZero());
    EXPECT_EQ(f.Records()[0], 2);
  }
}

TEST(PartitionSort, CountOfZeroOrOneWritesNothing) {
  for (std::uint16_t count : {0, 1}) {
    Fixture f({"B", "A"});
    f.count = count;
    std::vector<std::uint8_t> bytes(f.table.Block().begin(), f.table.Block().end());
    // Even an empty bound stack is enough: nothing is pushed.
    SortTally tally;
    PartitionSort(14, 3, 12, {}, f.table.Block(), 14, count, tally);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), f.table.Block().begin()));
    EXPECT_EQ(tally.comparisons, 0u);
    PartitionSort(14, 3, 12, f.stack, f.table.Block(), 14, count);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), f.table.Block().begin()));
    EXPECT_TRUE(std::all_of(f.stack.begin(), f.stack.end(),
                            [](std::uint16_t w) { return w == kBlankWords; }));
  }
}

TEST(PartitionSort, ElevenSignedFirstBytesComeOutInOrderFromAnyStart) {
  const std::vector<int> order = {0x80, 0x82, 0xB0, 0xFF, 0x00, 0x20, 0x30, 0x41, 0x5A, 0x61, 0x7F};
  std::mt19937 rng(11);
  for (int round = 0; round < 50; ++round) {
    std::vector<int> shuffled = order;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    std::vector<std::string> keys;
    for (int b : shuffled) keys.push_back(Bytes({b}));
    Fixture f(keys);
    f.Sort();
    for (std::size_t k = 1; k <= order.size(); ++k) EXPECT_EQ(f.table.Key(k)[0], order[k - 1]);
  }
}

TEST(PartitionSort, SixDescendingKeysNeedThreeExchanges) {
  Fixture f({"F", "E", "D", "C", "B", "A"});
  const SortTally tally = f.Sort();
  EXPECT_EQ(f.Records(), (std::vector<int>{7, 6, 5, 4, 3, 2}));
  EXPECT_EQ(tally.exchanges, 3u);
}

TEST(PartitionSort, ParametersOutsideItsStorageRaiseBeforeAnythingIsWritten) {
  Fixture f(std::vector<std::string>(10, "X"));
  std::vector<std::uint8_t> bytes(f.table.Block().begin(), f.table.Block().end());
  std::vector<std::uint16_t> stack(9, kBlankWords);
  EXPECT_THROW(PartitionSort(14, 3, 12, stack, f.table.Block(), 14, 10), RunTimeError);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), f.table.Block().begin()));
  EXPECT_TRUE(
      std::all_of(stack.begin(), stack.end(), [](std::uint16_t w) { return w == kBlankWords; }));
  // So do a table that does not fit its block, a key outside its entry, and
  // a count whose bounds would not fit in 16 bits.
  EXPECT_THROW(PartitionSort(14, 3, 12, f.stack, f.table.Block().first(14 * 10), 14, 10),
               RunTimeError);
  EXPECT_THROW(PartitionSort(14, 4, 12, f.stack, f.table.Block(), 14, 10), RunTimeError);
  std::vector<std::uint8_t> big_block(14 * 32768);
  std::vector<std::uint16_t> big_stack(32767);
  EXPECT_THROW(PartitionSort(14, 3, 12, big_stack, big_block, 14, 32767), RunTimeError);
  EXPECT_TRUE(
      std::all_of(big_block.begin(), big_block.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(PartitionSort, FullTableOfEqualKeysFillsItsBoundStackExactly) {
  // All keys equal reach level count - 1, the last word of an exactly sized
  // stack; a guard word behind it stays as it was.
  const std::uint16_t count = IndexTable::kCapacity;
  Fixture f(std::vector<std::string>(count, "SAME"));
  std::vector<std::uint16_t> stack(BoundStackWords(count) + 1, kBlankWords);
  SortTally tally;
  PartitionSort(14, 3, 12, std::span(stack).first(BoundStackWords(count)), f.table.Block(), 14,
                count, tally);
  EXPECT_EQ(stack[count - 1], 3);  // each level takes off one entry
  EXPECT_EQ(stack[count], kBlankWords);
  // One exchange at every level from count entries down to three; and the
  // sort finds that the keys are equal instead of scanning at every level.
  EXPECT_EQ(tally.exchanges, count - 2u);
  EXPECT_LT(tally.comparisons, 2u * count);
}

// Random tables, sorted with several key lengths and entry layouts. The
// reference is the sort's steps one by one (partition_steps.h); the sort
// must agree with it to the byte, entry 0 and bound stack included. Tables
// of other layouts than the program's are sorted by the steps themselves,
// so for them the independent checks (ordered, the same entries) are what
// holds the steps to a sort.
struct Layout {
  std::uint16_t entry_size;
  std::uint16_t key_start;
  std::uint16_t key_length;
  std::uint16_t start_of_entry1;
};

void ReferenceSort(const Layout& l, std::vector<std::uint16_t>& stack,
                   std::vector<std::uint8_t>& block, std::uint16_t count) {
  SortByTheSteps(l.entry_size, l.key_start, l.key_length, stack, block, l.start_of_entry1, count);
}

class RandomTables : public testing::TestWithParam<Layout> {};

TEST_P(RandomTables, SortedPermutationInTheReferenceOrder) {
  const Layout l = GetParam();
  std::mt19937 rng(l.entry_size * 100 + l.key_length);
  // Key bytes from a small set (many equal keys) or from all 256 values.
  const std::vector<std::uint8_t> few = {0x20, 0x41, 0x61, 0x80, 0xFF};
  for (int round = 0; round < 60; ++round) {
    const auto count = static_cast<std::uint16_t>(rng() % (round < 30 ? 40 : 1500));
    const std::size_t spare = 5;  // entries behind count, which must stay
    std::vector<std::uint8_t> block(l.start_of_entry1 + (count + spare) * l.entry_size);
    const bool narrow = round % 3 != 2;
    for (auto& b : block)
      b = narrow ? few[rng() % (round % 3 == 0 ? 2 : few.size())]
                 : static_cast<std::uint8_t>(rng());
    std::vector<std::uint16_t> stack(count + 4, kBlankWords);

    const std::vector<std::uint8_t> original = block;
    std::vector<std::uint8_t> expected_block = block;
    std::vector<std::uint16_t> expected_stack = stack;
    ReferenceSort(l, expected_stack, expected_block, count);
    PartitionSort(l.entry_size, l.key_start, l.key_length, stack, block, l.start_of_entry1, count);
    ASSERT_EQ(block, expected_block) << "count " << count << " round " << round;
    ASSERT_EQ(stack, expected_stack) << "count " << count << " round " << round;
    // The counting form is the same sort.
    std::vector<std::uint8_t> counted_block = original;
    std::vector<std::uint16_t> counted_stack(count + 4, kBlankWords);
    SortTally tally;
    PartitionSort(l.entry_size, l.key_start, l.key_length, counted_stack, counted_block,
                  l.start_of_entry1, count, tally);
    ASSERT_EQ(counted_block, expected_block);
    ASSERT_EQ(counted_stack, expected_stack);

    // And independently of the reference: ordered, and the same entries.
    if (l.start_of_entry1 < l.entry_size) continue;  // entry 1 shares bytes with entry 0
    auto entry = [&](const std::vector<std::uint8_t>& b, std::size_t p) {
      return std::vector<std::uint8_t>(b.begin() + l.start_of_entry1 + (p - 1) * l.entry_size,
                                       b.begin() + l.start_of_entry1 + p * l.entry_size);
    };
    std::vector<std::vector<std::uint8_t>> before, after;
    for (std::size_t p = 1; p <= count; ++p) {
      before.push_back(entry(original, p));
      after.push_back(entry(block, p));
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    ASSERT_EQ(before, after);
    ASSERT_TRUE(std::equal(block.begin() + l.start_of_entry1 + count * l.entry_size, block.end(),
                           original.begin() + l.start_of_entry1 + count * l.entry_size));
    for (std::size_t p = 2; p <= count; ++p) {
      ASSERT_LE(
          CompareKeys(block.data() + l.start_of_entry1 + (p - 2) * l.entry_size + l.key_start - 1,
                      block.data() + l.start_of_entry1 + (p - 1) * l.entry_size + l.key_start - 1,
                      l.key_length),
          0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RandomTables,
                         testing::Values(Layout{14, 3, 12, 14}, Layout{14, 3, 3, 14},
                                         Layout{14, 1, 14, 14}, Layout{9, 2, 5, 9},
                                         Layout{14, 3, 12, 20}, Layout{6, 1, 6, 2},
                                         Layout{14, 1, 12, 14}, Layout{14, 12, 3, 14},
                                         Layout{14, 3, 3, 28}),
                         [](const testing::TestParamInfo<Layout>& p) {
                           return "E" + std::to_string(p.param.entry_size) + "S" +
                                  std::to_string(p.param.key_start) + "K" +
                                  std::to_string(p.param.key_length) + "At" +
                                  std::to_string(p.param.start_of_entry1);
                         });

// The program's tables in every key shape, with both of its key lengths: the
// sort agrees with the reference to the byte, entry 0 and every bound-stack
// word included, and so do the counting form and the form with the scalar
// label tests. Entry 0, the entries behind count and the bound stack start
// out holding bytes that a stray write would change.
void ExpectAsReference(const std::vector<KeyBytes>& keys, std::uint16_t key_length,
                       std::uint16_t count) {
  const Layout l{14, 3, key_length, 14};
  std::vector<std::uint8_t> block(IndexTable::kEntries * IndexTable::kEntrySize, 0xA5);
  for (std::size_t k = 1; k < IndexTable::kEntries && k <= keys.size(); ++k) {
    block[k * 14] = static_cast<std::uint8_t>((k + 1) & 0xFF);
    block[k * 14 + 1] = static_cast<std::uint8_t>((k + 1) >> 8);
    std::copy(keys[k - 1].begin(), keys[k - 1].end(), block.begin() + k * 14 + 2);
  }
  std::vector<std::uint16_t> stack(count + 4, kBlankWords);
  const std::vector<std::uint8_t> original = block;
  const std::vector<std::uint16_t> original_stack = stack;
  std::vector<std::uint8_t> expected_block = block;
  std::vector<std::uint16_t> expected_stack = stack;
  ReferenceSort(l, expected_stack, expected_block, count);

  std::vector<std::uint8_t> sorted = block;
  std::vector<std::uint16_t> sorted_stack = stack;
  PartitionSort(14, 3, key_length, sorted_stack, sorted, 14, count);
  ASSERT_TRUE(sorted == expected_block) << "count " << count;
  ASSERT_TRUE(sorted_stack == expected_stack) << "count " << count;

  SortTally tally;
  PartitionSort(14, 3, key_length, stack, block, 14, count, tally);
  ASSERT_TRUE(block == expected_block) << "counted, count " << count;
  ASSERT_TRUE(stack == expected_stack) << "counted, count " << count;

  // The label tests' scalar form, which an x86-64 program never takes.
  std::vector<std::uint8_t> scalar = original;
  std::vector<std::uint16_t> scalar_stack = original_stack;
  SortTally scalar_tally;
  PartitionSort(14, 3, key_length, scalar_stack, scalar, 14, count, scalar_tally,
                LabelTests::kScalar);
  ASSERT_TRUE(scalar == expected_block) << "scalar, count " << count;
  ASSERT_TRUE(scalar_stack == expected_stack) << "scalar, count " << count;
  // Both forms make the same tests, and so the same counts.
  ASSERT_EQ(scalar_tally.comparisons, tally.comparisons);
  ASSERT_EQ(scalar_tally.exchanges, tally.exchanges);
  ASSERT_EQ(scalar_tally.label_tests, tally.label_tests);
  ASSERT_EQ(scalar_tally.labelled, tally.labelled);
}

struct ShapeCase {
  KeyShape shape;
  std::uint16_t key_length;
};

class ShapedTables : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapedTables, SortAsTheReferenceAtEveryScale) {
  const ShapeCase c = GetParam();
  const std::uint16_t counts[] = {0,   1,   2,   3,    4,    5,    7,    8,   15,  16,
                                  17,  31,  47,  48,   49,   63,   64,   65,  100, 129,
                                  255, 256, 777, 1000, 2047, 3001, 4499, 4500};
  for (std::uint16_t count : counts) {
    // A table of `count` keys of the shape (an organ pipe or an ascending
    // run is made for its count), with noise behind 3-byte keys.
    const std::vector<KeyBytes> keys =
        MakeKeys(c.shape, std::max<std::uint16_t>(count, 1), c.key_length, 100 + count, true);
    ExpectAsReference(keys, c.key_length, count);
    if (HasFatalFailure()) return;
  }
}

std::vector<ShapeCase> AllShapeCases() {
  std::vector<ShapeCase> cases;
  for (KeyShape shape : kAllKeyShapes) {
    cases.push_back({shape, 12});
    cases.push_back({shape, 3});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapedTables, testing::ValuesIn(AllShapeCases()),
                         [](const testing::TestParamInfo<ShapeCase>& p) {
                           return std::string(KeyShapeName(p.param.shape)) + "Key" +
                                  std::to_string(p.param.key_length);
                         });

// Counts from 0 to a full table, on the first entries of one table of
// distinct keys, with 12-byte keys at even counts and 3-byte keys at odd:
// every count up to 600, then every 37th (which meets every place of an
// entry within a block of labels) and the last ones. (Every count to 4500
// takes the reference too long for a unit test.)
TEST(PartitionSortManyCounts, SortAsTheReference) {
  const std::vector<KeyBytes> names = MakeKeys(KeyShape::kRandomDistinct, 4500, 12, 5);
  const std::vector<KeyBytes> codes = MakeKeys(KeyShape::kRandomDistinct, 4500, 3, 6, true);
  for (std::uint32_t count = 0; count <= 4500;
       count += count < 600 || count >= 4490 ? 1 : (count + 37 > 4490 ? 4490 - count : 37)) {
    const bool odd = count % 2 == 1;
    ExpectAsReference(odd ? codes : names, odd ? 3 : 12, static_cast<std::uint16_t>(count));
    if (HasFatalFailure()) return;
  }
}

// More shapes that drive partitions to one side: a saw of two rising runs,
// runs of one key broken by one other key, and an organ pipe of distinct
// names that mostly share their first bytes in which names differ at all.
// All are sorted with both key lengths at a full table.
TEST(PartitionSortLopsided, SortsAsTheReference) {
  std::vector<KeyBytes> values = MakeKeys(KeyShape::kAscending, 2250, 12, 9);
  std::vector<KeyBytes> codes = MakeKeys(KeyShape::kAscending, 2250, 3, 9, true);
  for (const auto* v : {&values, &codes}) {
    const std::uint16_t key_length = v == &values ? 12 : 3;
    std::vector<KeyBytes> saw, broken;
    for (std::size_t k = 0; k < 4500; ++k) {
      saw.push_back((*v)[k % 2250]);
      broken.push_back((*v)[k % 97 == 0 ? 7 : 3]);
    }
    for (const auto* keys : {&saw, &broken}) {
      ExpectAsReference(*keys, key_length, 4500);
      if (HasFatalFailure()) return;
    }
  }
  std::mt19937 rng(4);
  std::vector<KeyBytes> names;
  std::set<KeyBytes> seen;
  while (names.size() < 2251) {
    KeyBytes k;
    k.fill('=');
    k[0] = rng() % 2 ? 'A' : 'B';
    k[1] = rng() % 50 ? 'C' : 'D';
    k[2] = rng() % 50 ? 'C' : 'D';
    for (std::size_t b = 5; b < 12; ++b) k[b] = static_cast<std::uint8_t>('A' + rng() % 26);
    if (seen.insert(k).second) names.push_back(k);
  }
  std::sort(names.begin(), names.end(), [](const KeyBytes& a, const KeyBytes& b) {
    return CompareKeys(a.data(), b.data(), 12) < 0;
  });
  std::vector<KeyBytes> pipe;
  for (std::size_t k = 0; k < 4500; ++k) pipe.push_back(names[k < 2250 ? k : 4500 - k]);
  ExpectAsReference(pipe, 12, 4500);
}

// A table larger than the index table (as the sort's contract allows):
// parts beyond a full table's size are sorted on the keys, the parts within
// them as usual, and the result is still the reference's.
TEST(PartitionSortBeyondAFullTable, SortsAsTheReference) {
  const Layout l{14, 3, 12, 14};
  for (KeyShape shape : {KeyShape::kTwoKeys, KeyShape::kOrganPipePeak}) {
    const std::uint16_t count = 4700;
    const std::vector<KeyBytes> keys = MakeKeys(shape, count, 12, 21);
    std::vector<std::uint8_t> block((count + 1) * 14, 0xA5);
    for (std::size_t k = 1; k <= count; ++k) {
      std::copy(keys[k - 1].begin(), keys[k - 1].end(), block.begin() + k * 14 + 2);
    }
    std::vector<std::uint16_t> stack(count + 4, kBlankWords);
    std::vector<std::uint8_t> expected_block = block;
    std::vector<std::uint16_t> expected_stack = stack;
    ReferenceSort(l, expected_stack, expected_block, count);
    PartitionSort(14, 3, 12, stack, block, 14, count);
    EXPECT_TRUE(block == expected_block) << KeyShapeName(shape);
    EXPECT_TRUE(stack == expected_stack) << KeyShapeName(shape);
  }
}

TEST(PartitionSortCounts, FollowFromTheKeys) {
  std::mt19937 rng(7);
  for (std::uint16_t count : {2, 3, 10, 99, 1000}) {
    std::vector<std::string> names;
    for (std::uint16_t k = 0; k < count; ++k) names.push_back("N" + std::to_string(10000 + k));
    {
      Fixture f(std::vector<std::string>(count, "SAME"));
      const SortTally tally = f.Sort();
      EXPECT_EQ(tally.exchanges, count - 2u) << count;
      EXPECT_LT(tally.comparisons, 2u * count) << count;
    }
    {
      Fixture f(names);
      EXPECT_EQ(f.Sort().exchanges, 0u) << count;
      EXPECT_TRUE(f.EntryZeroIsZero());
    }
    {
      std::vector<std::string> descending(names.rbegin(), names.rend());
      Fixture f(descending);
      EXPECT_EQ(f.Sort().exchanges, count / 2u) << count;
    }
    {
      // A permutation, ordered, entries behind count untouched.
      std::vector<std::string> shuffled = names;
      for (auto& n : shuffled) n[1] = static_cast<char>("0A\x85z"[rng() % 4]);
      std::shuffle(shuffled.begin(), shuffled.end(), rng);
      Fixture f(shuffled);
      f.table.SetRecordNumber(count + 1, -7);
      f.Sort();
      std::vector<int> records = f.Records();
      std::sort(records.begin(), records.end());
      for (std::uint16_t k = 0; k < count; ++k) EXPECT_EQ(records[k], k + 2);
      for (std::size_t k = 2; k <= count; ++k)
        EXPECT_LE(CompareKeys(f.table.Key(k - 1).data(), f.table.Key(k).data(), 12), 0);
      EXPECT_EQ(f.table.RecordNumber(count + 1), -7);
      EXPECT_TRUE(std::all_of(f.table.Key(count + 1).begin(), f.table.Key(count + 1).end(),
                              [](std::uint8_t b) { return b == 0; }));
    }
  }
}

TEST(KeyOrder, WordFormsAgreeWithTheByteForm) {
  std::mt19937 rng(3);
  const std::uint8_t few[] = {0x00, 0x7F, 0x80, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    std::uint8_t a[12], b[12];
    for (int n = 0; n < 12; ++n) {
      a[n] = few[rng() % 4];
      b[n] = rng() % 3 == 0 ? few[rng() % 4] : a[n];
    }
    EXPECT_EQ(KeyGreater12(a, b), CompareKeys(a, b, 12) > 0);
    EXPECT_EQ(KeyGreater3(a, b), CompareKeys(a, b, 3) > 0);
    // The band code's form reads the byte after the key, which must not count.
    EXPECT_EQ(Keys3Wide{}.Greater(a, b), CompareKeys(a, b, 3) > 0);
    EXPECT_EQ(Keys3Wide{}.Ready(a), Keys3{}.Ready(a));
    // A name key held in its ordered form answers for the key's own bytes,
    // and holding it again gives those bytes back.
    std::uint8_t held_a[12], held_b[12];
    std::memcpy(held_a, a, 12);
    std::memcpy(held_b, b, 12);
    Keys12Held::Hold(held_a);
    Keys12Held::Hold(held_b);
    const Keys12Held held;
    ASSERT_EQ(held.Greater(held_a, held_b), CompareKeys(a, b, 12) > 0);
    for (std::size_t lead = 1; lead <= 12; ++lead) {
      ASSERT_EQ(held.SameLead(held_a, held_b, lead), std::memcmp(a, b, lead) == 0) << lead;
    }
    for (int n = 0; n < 12; ++n) ASSERT_EQ(held.OrderedByte(held_a, n), a[n] ^ 0x80) << n;
    Keys12Held::Hold(held_a);
    ASSERT_EQ(std::memcmp(held_a, a, 12), 0);
  }
}

}  // namespace
}  // namespace quiv
