/*
 * Checks both functions at the edges of their rules: 799 against 800 bytes for acceptance, 79
 * against 80 for a whole slot.
 */
#include "catalog/acceptance.h"

#include <gtest/gtest.h>

namespace quiv {
namespace {

// 69 + 3 + 6 = 78 bytes, with the mark in columns 70-72, away from the start.
const Text kMarkedAt70 = Text(69, 'x') + "\xB0\xB0\xB0" + Text(6, 'x');

struct AcceptCase {
  std::int32_t length;
  Text record1;
  Acceptance outcome;
};

// Rows that break two rules pin the order: 799 bytes without a mark is kTooShort, not kUnmarked.
TEST(Accept, RulesApplyInOrder) {
  const AcceptCase cases[] = {
      {0, "", Acceptance::kEmpty},
      {0, kMarkedAt70, Acceptance::kEmpty},
      {1, kMarkedAt70, Acceptance::kTooShort},
      {799, kMarkedAt70, Acceptance::kTooShort},
      {799, "no mark", Acceptance::kTooShort},
      {800, kMarkedAt70, Acceptance::kAccepted},
      {800, "\xB0\xB0 \xB0\xB0", Acceptance::kUnmarked},
      {800, "", Acceptance::kUnmarked},
      {80000, "\xB0\xB0\xB0 101", Acceptance::kAccepted},
      {80000, "an old format header", Acceptance::kUnmarked},
  };
  for (const AcceptCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "length " << c.length << ", record 1 \"" << c.record1 << '"');
    EXPECT_EQ(Accept(c.length, c.record1), c.outcome);
  }
}

// A partial slot adds nothing: 80079 bytes hold 1000 whole slots and give 1001, as 80000 do.
TEST(RecordCountEstimate, WholeSlotsPlusOne) {
  // clang-format off
  const std::pair<std::int32_t, float> cases[] = {
      {0, 1}, {79, 1}, {80, 2}, {799, 10}, {800, 11}, {879, 11}, {80000, 1001}, {80079, 1001},
  };
  // clang-format on
  for (const auto& [length, n] : cases) {
    SCOPED_TRACE(length);
    EXPECT_EQ(RecordCountEstimate(length), n);
  }
}

}  // namespace
}  // namespace quiv
