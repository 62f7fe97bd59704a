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

}  // namespace
}  // namespace quiv
