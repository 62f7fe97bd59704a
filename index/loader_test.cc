/*
 * Runs the index loader over catalogues built in memory and checks how many entries it fills, with
 * which record numbers and keys, and what stops it. Each test lists record texts with a header
 * first, turns them into bytes and passes these to the fixture's Load, which derives the estimate
 * and step and fills the fixture's table through a real meter on a scripted console. GoogleTest
 * builds a new fixture for each test, so a record number of 0 afterwards shows that the load never
 * wrote that entry.
 */
#include "index/loader.h"

#include <gtest/gtest.h>

#include "app/meter_load_progress.h"
#include "services/conversions.h"
#include "services/run_time_error.h"
#include "tests/support/scripted_backend.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

using testing::CatalogueBytes;
using testing::MarkedHeader;

// A catalogue's loaded bytes, ready for loading, with the estimate and step
// that the catalogue check would compute.
class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() : console_(backend_, backend_) {}

  // Derives estimate and step from the byte count: 20 records of 80 bytes give 1600 / 80 + 1 = 21,
  // and 21 / 10 without its fraction gives blocks of 2. A catalogue needs at least 9 records
  // (estimate 10, step 1). With fewer the step is 0, the loader's inner loop reads nothing and the
  // load never ends, which is why tests about two or three records still add filler records.
  LoadResult Load(const std::string& bytes, IndexKey key) {
    bytes_ = bytes;
    LoadedRecords records(bytes_, 80);
    estimate_ = static_cast<float>(static_cast<int>(bytes_.size()) / 80 + 1);
    step_ = static_cast<float>(IntegerQuotient(ToInt32(estimate_), 10));
    return LoadIndexTable(progress_, records, table_, key, estimate_, step_);
  }

  // Appends 78 dashes and then cuts, so the result is 78 bytes long whatever the length of
  // `start`. The filler is not blank, so only a blank at the front of `start` can end the data.
  static std::string Text78(const std::string& start) {
    std::string text = start + std::string(78, '-');
    return text.substr(0, 78);
  }

  std::string KeyOf(std::size_t entry) {
    auto key = table_.Key(entry);
    return std::string(key.begin(), key.end());
  }

  std::string bytes_;
  // Members are built in the order of declaration: the console takes the backend and the meter
  // takes the console, so these three must stay in this order.
  ScriptedBackend backend_;
  Console console_;
  MeterLoadProgress progress_{console_, 5};
  IndexTable table_;
  float estimate_ = 0;
  float step_ = 0;
};

TEST_F(LoaderTest, RecordTwentyOfTwentyIsLoadedWithAFullMeter) {
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 2; i <= 20; ++i) records.push_back(Text78("REC" + std::to_string(i)));
  const LoadResult result = Load(CatalogueBytes(records), IndexKey::kName);
  EXPECT_EQ(estimate_, 21);
  EXPECT_EQ(step_, 2);
  EXPECT_EQ(result.count, 19);
  for (int entry = 1; entry <= 19; ++entry) {
    EXPECT_EQ(table_.RecordNumber(entry), entry + 1);
    EXPECT_EQ(KeyOf(entry), Text78("REC" + std::to_string(entry + 1)).substr(0, 12));
  }
  // Record 20 goes into entry 19, so entry 20 is the first one left untouched.
  EXPECT_EQ(table_.RecordNumber(20), 0);
  // The final update (N + 1 over N) fills all ten cells and leaves the
  // cursor right of them in colour 14.
  for (int column = 43; column <= 52; ++column) {
    EXPECT_EQ(console_.screen().At(5, column).byte, 0xFE);
  }
  EXPECT_EQ(console_.screen().column(), 53);
  EXPECT_EQ(console_.screen().foreground(), 14);
}

TEST_F(LoaderTest, FifteenRecordsLoadInBlocksOfOne) {
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 2; i <= 15; ++i) records.push_back(Text78("R" + std::to_string(i)));
  const LoadResult result = Load(CatalogueBytes(records), IndexKey::kName);
  EXPECT_EQ(step_, 1);
  EXPECT_EQ(result.count, 14);
}

// Record 2 already ends the data, so the count is 2 - 2 = 0 although records with text follow.
TEST_F(LoaderTest, ABlankFirstCharacterEndsTheData) {
  std::vector<std::string> records{MarkedHeader(), Text78(" blank first")};
  for (int i = 3; i <= 12; ++i) records.push_back(Text78("R" + std::to_string(i)));
  EXPECT_EQ(Load(CatalogueBytes(records), IndexKey::kName).count, 0);
}

// The empty record 3 is stored with an all-blank key, while record 5 with its leading blank stops
// the load: 5 - 2 = 3 entries.
TEST_F(LoaderTest, DataEndsMidwayAndEmptyRecordsAreData) {
  std::vector<std::string> records{MarkedHeader(),  Text78("A"), "",          Text78("C"),
                                   Text78(" stop"), Text78("E"), Text78("F"), Text78("G"),
                                   Text78("H"),     Text78("I")};
  const LoadResult result = Load(CatalogueBytes(records), IndexKey::kName);
  EXPECT_EQ(result.count, 3);
  EXPECT_EQ(table_.RecordNumber(2), 3);
  EXPECT_EQ(KeyOf(2), std::string(12, ' '));
  EXPECT_EQ(table_.RecordNumber(4), 0);
}

TEST_F(LoaderTest, NameKeysAreTheFirstTwelveBytesFilledUpWithBlanks) {
  std::vector<std::string> records{MarkedHeader(), "AB", std::string(11, 'K'),
                                   Text78("LONGER NAME!?")};
  for (int i = 5; i <= 11; ++i) records.push_back(Text78("R"));
  ASSERT_EQ(Load(CatalogueBytes(records), IndexKey::kName).count, 10);
  EXPECT_EQ(KeyOf(1), "AB" + std::string(10, ' '));
  EXPECT_EQ(KeyOf(2), std::string(11, 'K') + " ");
  EXPECT_EQ(KeyOf(3), "LONGER NAME!");
}

// Records 2 to 10 are whole and give 9 entries; reading record 11 counts as the end of the file.
TEST_F(LoaderTest, ARecordCutByTheEndOfTheFileIsNotStored) {
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 2; i <= 11; ++i) records.push_back(Text78("R" + std::to_string(i)));
  std::string bytes = CatalogueBytes(records);
  bytes.resize(bytes.size() - 10);  // record 11 promises 78 bytes, holds 68
  EXPECT_EQ(Load(bytes, IndexKey::kName).count, 9);
}

// The key starts at column 24, so 20 characters leave it all blank and 25 characters supply just
// its first two bytes.
TEST_F(LoaderTest, BandCodeKeys) {
  std::vector<std::string> records{MarkedHeader(), testing::DataRecord("X", "", "123"),
                                   std::string(20, 'Y'), std::string(25, 'Z')};
  for (int i = 5; i <= 11; ++i) records.push_back(Text78("R"));
  const LoadResult result = Load(CatalogueBytes(records), IndexKey::kBandCode);
  EXPECT_EQ(result.count, 10);
  EXPECT_EQ(KeyOf(1), "123" + std::string(9, ' '));
  EXPECT_EQ(KeyOf(2), std::string(12, ' '));
  EXPECT_EQ(KeyOf(3), "ZZ" + std::string(10, ' '));
}

TEST_F(LoaderTest, EscEndsABandCodeLoad) {
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 2; i <= 30; ++i) records.push_back(Text78("R"));
  int polls = 0;
  // The loader polls after reading a record and before storing it. The fifth poll therefore
  // belongs to record 6, and Esc there leaves entries 1 to 4 filled and entry 5 empty.
  backend_.set_before_poll([&] {
    if (++polls == 5) backend_.Type("\x1b");
  });
  const LoadResult result = Load(CatalogueBytes(records), IndexKey::kBandCode);
  EXPECT_TRUE(result.escaped);
  EXPECT_EQ(table_.RecordNumber(5), 0);
  // The name load never polls.
  EXPECT_EQ(polls, 5);
}

// Each poll takes one key; only Esc stops the load, not Alt and a letter
// (which a terminal sends as Esc and the letter) nor any other key.
TEST_F(LoaderTest, OnlyEscEndsABandCodeLoad) {
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 2; i <= 30; ++i) records.push_back(Text78("R"));
  // The four waiting keys are taken at records 2 to 5, one each; the first three are dropped and
  // their records stored, so entry 3 holds record 4.
  backend_.TypeKey(*AltKey('x'));
  backend_.Type("x");
  backend_.TypeKey(keys::kF1);
  backend_.Type("\x1b");
  const LoadResult result = Load(CatalogueBytes(records), IndexKey::kBandCode);
  EXPECT_TRUE(result.escaped);
  EXPECT_EQ(table_.RecordNumber(3), 4);
  EXPECT_EQ(table_.RecordNumber(4), 0);
  EXPECT_EQ(backend_.polls(), 4);
}

// Record 4502 would be entry 4501, one above the capacity of 4500. The load raises before it
// stores anything for that record, so entry 4500 keeps record 4501 and the first 14 bytes of the
// block stay zero.
TEST_F(LoaderTest, MoreDataRecordsThanTheTableHoldsRaiseBeforeWritingPastIt) {
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 2; i <= 4502; ++i) records.push_back(Text78("R" + std::to_string(i)));
  EXPECT_THROW(Load(CatalogueBytes(records), IndexKey::kName), RunTimeError);
  EXPECT_EQ(table_.RecordNumber(4500), 4501);
  for (std::size_t b = 0; b < 14; ++b) EXPECT_EQ(table_.Block()[b], 0) << b;
}

// The last record, 4501, lands in entry 4500, which equals the capacity and is still accepted.
TEST_F(LoaderTest, FourThousandFiveHundredDataRecordsFit) {
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 2; i <= 4501; ++i) records.push_back(Text78("R" + std::to_string(i)));
  EXPECT_EQ(Load(CatalogueBytes(records), IndexKey::kName).count, 4500);
}

}  // namespace
}  // namespace quiv
