#include "services/ending_signals_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "services/ending_signals.h"

namespace quiv {
namespace {

TEST(EndingSignalsWindowsTest, OnlyNamesThatCanBeRemovedAreTaken) {
  EXPECT_TRUE(SetFileToRemoveOnSignal(RemovalSlot::kBackup, "C:\\catalogues\\volmark.bak"));
  // UTF-8 names become wide ones; bytes that are no UTF-8 could name no file.
  EXPECT_TRUE(SetFileToRemoveOnSignal(RemovalSlot::kCatalogue, "caf\xC3\xA9.dat"));
  EXPECT_FALSE(SetFileToRemoveOnSignal(RemovalSlot::kCatalogue, "caf\xE9.dat"));
  EXPECT_TRUE(SetFileToRemoveOnSignal(RemovalSlot::kBackup,
                                      std::string(kMaxRemovalPathLength, 'n').c_str()));
  EXPECT_FALSE(SetFileToRemoveOnSignal(RemovalSlot::kBackup,
                                       std::string(kMaxRemovalPathLength + 1, 'n').c_str()));
  ClearFileToRemoveOnSignal(RemovalSlot::kBackup);
  ClearFileToRemoveOnSignal(RemovalSlot::kCatalogue);
}

TEST(EndingSignalsWindowsTest, HoldingNestsOnTheProgramsThread) {
  // A file and its naming are held together, sometimes inside another hold.
  EndingSignalsHeld outer;
  {
    EndingSignalsHeld inner;
    EXPECT_TRUE(SetFileToRemoveOnSignal(RemovalSlot::kBackup, "volmark.bak"));
  }
  ClearFileToRemoveOnSignal(RemovalSlot::kBackup);
}

// Each control event ends the run with the code a Linux shell sees from the
// Linux program ended by the signal that stands for it.
TEST(EndingSignalsWindowsTest, EachControlEventEndsWithItsSignalsExitCode) {
  const struct {
    DWORD event;
    unsigned code;
  } cases[] = {
      {CTRL_C_EVENT, 130},      {CTRL_BREAK_EVENT, 130},    {CTRL_CLOSE_EVENT, 129},
      {CTRL_LOGOFF_EVENT, 129}, {CTRL_SHUTDOWN_EVENT, 143}, {3, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ExitCodeOfControlEvent(c.event), c.code) << c.event;
}

}  // namespace
}  // namespace quiv
