#include "app/listing_job.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "services/file_table.h"
#include "tests/in_process_program.h"

namespace quiv::testing {
namespace {

const std::string kMarker = "\u2591-\u2591";

// A catalogue whose data records carry `codes` as band codes, each record
// named after its position so that the listing can be read back.
std::vector<std::string> WithCodes(const std::vector<std::string>& codes) {
  // The header is record 1, so codes[i] goes into record i + 2. Fillers bring a short catalogue up
  // to the ten records the check demands and are not counted as loaded: 7 codes give 8 records and
  // two fillers, with a count of 7.
  std::vector<std::string> records{MarkedHeader()};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    records.push_back(DataRecord("R" + std::to_string(i + 2), "", codes[i]));
  }
  while (records.size() < 10) records.push_back(" not data");
  return records;
}

// The record names (columns 1-12, trimmed) of the listing's lines.
std::vector<std::string> Listed(const std::string& listing) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < listing.size()) {
    const std::size_t end = listing.find("\r\n", start);
    if (end == std::string::npos) break;
    std::string name = listing.substr(start, std::min<std::size_t>(12, end - start));
    // For a name of blanks alone, npos + 1 wraps to 0 and the whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
    start = end + 2;
  }
  return names;
}

class ListingJobTest : public ::testing::Test {
 protected:
  // The file is stored as CAT.DAT but named cat.dat, so these runs also depend on the match that
  // ignores case. The answer is piped before the run starts.
  int List(const std::vector<std::string>& records, const std::string& answer = "list.txt\r") {
    catalogue_ = CatalogueBytes(records);
    WriteFile(program_.dir() / "CAT.DAT", catalogue_);
    program_.backend().Pipe(answer);
    return program_.Run({"cat.dat", kMarker});
  }
  std::string Listing() { return ReadFile(program_.dir() / "list.txt"); }

  InProcessProgram program_;
  std::string catalogue_;
};

TEST_F(ListingJobTest, BandsAreListedInOrderOfTheirValues) {
  // 97 fillers and 3 codes make 100 entries; with 99 the listing would end after the second band.
  // Each insertion lies behind the earlier ones, so indices 10, 20 and 30 stay put and become R12,
  // R22 and R32.
  std::vector<std::string> codes(97, "abc");
  codes.insert(codes.begin() + 10, "100");
  codes.insert(codes.begin() + 20, "5");
  codes.insert(codes.begin() + 30, "12");
  ASSERT_EQ(List(WithCodes(codes)), 0);
  EXPECT_EQ(Listed(Listing()), (std::vector<std::string>{"R22", "R32", "R12"}));
}

TEST_F(ListingJobTest, CodeValuesDecideTheBands) {
  // Count 50: bands 1 and 2 only.
  std::vector<std::string> codes(50, "XYZ");
  // R4 with 9.5 lies between 9 and 10 and so appears in both bands; 0 fails the strict lower
  // bound, and 150 would need the third band, which 50 entries do not reach.
  codes[0] = "  7";
  codes[1] = "0";
  codes[2] = "9.5";
  codes[3] = "150";
  codes[4] = "42";
  codes[5] = "10";
  codes[6] = "9";
  ASSERT_EQ(List(WithCodes(codes)), 0);
  // Sorted by bytes: ␣␣7, 9␣␣, 9.5 in band 1; 10␣, 42␣, 9.5 in band 2.
  EXPECT_EQ(Listed(Listing()), (std::vector<std::string>{"R2", "R8", "R4", "R7", "R6", "R4"}));
}

TEST_F(ListingJobTest, CountOfEightListsBandOneOnly) {
  ASSERT_EQ(List(WithCodes({"12", "3", "50", "200", "1", "99", "10", "4"})), 0);
  EXPECT_EQ(Listed(Listing()), (std::vector<std::string>{"R6", "R3", "R9"}));
}

TEST_F(ListingJobTest, EqualCodesComeOutInTheSortsOrder) {
  // Key length 3: ␣␣5, ␣12, ␣␣5, 100, ␣␣7, ␣␣5, ␣12 give 2 4 7 6 3 8 5.
  // With a count of 7 only band 1 (5, 5, 5, 7) is listed.
  ASSERT_EQ(List(WithCodes({"  5", " 12", "  5", "100", "  7", "  5", " 12"})), 0);
  EXPECT_EQ(Listed(Listing()), (std::vector<std::string>{"R2", "R4", "R7", "R6"}));
}

// A band code is read from the index key, which fills it up with blanks: a
// record whose text ends inside the code, or holds a NUL or a number that
// blanks could change, falls into the band its own bytes give.
TEST_F(ListingJobTest, CodesCutShortOrOddReadAsTheirBytes) {
  const std::string with_nul{'2', '\0', '9'};  // reads as 2
  std::vector<std::string> records = WithCodes({"4", "4", "4", "4", "1e", with_nul, "&H3", "8"});
  records[1] = records[1].substr(0, 24);  // the code is "4" alone
  records[2] = records[2].substr(0, 23);  // no code at all: 0, in no band
  records[3] = records[3].substr(0, 25);  // "4 " of the padded "4  "
  ASSERT_EQ(List(records), 0);
  // Key order: "&H3" (26h first), "1e", "2" 00h "9", the three fours, "8";
  // the text without a code sorts first with a key of blanks and is left
  // out.
  EXPECT_EQ(Listed(Listing()),
            (std::vector<std::string>{"R8", "R6", "R7", "R2", "R4", "R5", "R9"}));
}

TEST_F(ListingJobTest, ListingHoldsEachRecordTextAsStoredWithCrLf) {
  std::vector<std::string> records = WithCodes(std::vector<std::string>(9, "abc"));
  records[3] = "SHORT";  // too short for a band code
  // The one record in a band holds an escape byte, a control byte and \xff: an Esc in the data
  // must not end the run as a key would, and no byte may change on the way.
  records[6] = DataRecord("KEEP\x1b\x01\xff", "", "  1", 'x');
  ASSERT_EQ(List(records), 0);
  EXPECT_EQ(Listing(), records[6] + "\r\n");
  EXPECT_EQ(program_.Row(10), records[6]);
  EXPECT_EQ(program_.screen().At(10, 1).foreground, 7);
  EXPECT_EQ(ReadFile(program_.dir() / "CAT.DAT"), catalogue_);
}

TEST_F(ListingJobTest, ScreenOfAListingRun) {
  ASSERT_EQ(List(WithCodes({"1", "2", "3", "4", "5", "6", "7", "8", "9"})), 0);
  const Text rule(78, '\xCD');
  EXPECT_EQ(program_.Row(1), "QUIV 7.5e Sorting module");
  EXPECT_EQ(program_.Row(2), "Processing: CAT.DAT     \xB0-\xB0");
  // The text takes 30 columns and 12 blanks lead to the meter in columns 43-52, behind which the
  // sorting notice is printed.
  EXPECT_EQ(program_.Row(5), "Loading Approx. 11  Records..." + std::string(12, ' ') +
                                 std::string(10, '\xFE') + "   Sorting in RAM...");
  EXPECT_EQ(program_.Row(6), "Enter filename to write disk index to: ? list.txt");
  EXPECT_EQ(program_.Row(9), rule);
  EXPECT_EQ(program_.Row(10), DataRecord("R10", "", "9"));
  EXPECT_EQ(program_.Row(11), rule);
  EXPECT_EQ(program_.Row(13), "QUIVSORT is in Disk Sort mode. This operation");
  EXPECT_EQ(program_.Row(17), " sorted records.");
  EXPECT_EQ(program_.screen().At(9, 1).foreground, 11);
  EXPECT_EQ(program_.screen().At(13, 1).foreground, 14);
  EXPECT_EQ(program_.screen().At(6, 1).foreground, 14);
  // The last record has 78 characters, printed from column 1, which leaves the cursor in column
  // 79.
  EXPECT_EQ(program_.screen().row(), 10);
  EXPECT_EQ(program_.screen().column(), 79);
}

TEST_F(ListingJobTest, AnswersThatCannotBeOpenedEndInTheHandler) {
  for (const std::string& answer :
       {std::string("cat.dat\r"), std::string("\r"), std::string("CaT.dAt\r")}) {
    InProcessProgram program;
    const std::string bytes = CatalogueBytes(WithCodes(std::vector<std::string>(9, "5")));
    WriteFile(program.dir() / "CAT.DAT", bytes);
    program.backend().Pipe(answer);
    EXPECT_EQ(program.Run({"cat.dat", kMarker}), 1);
    EXPECT_EQ(ReadFile(program.dir() / "CAT.DAT"), bytes);
    EXPECT_EQ(program.Row(1), "The QUIVSORT program could not function...");
  }
}

TEST_F(ListingJobTest, NothingLoadedLeavesAnEmptyListingAndWrapsThePrompt) {
  std::vector<std::string> records{MarkedHeader()};
  records.resize(10, " not data");
  ASSERT_EQ(List(records), 0);
  EXPECT_EQ(Listing(), "");
  // Without entries there is no sorting notice and no line end, so the prompt starts behind the
  // meter in column 53 and its first 28 characters fill the row to column 80.
  EXPECT_EQ(program_.Row(5).substr(52), "Enter filename to write disk");
  EXPECT_EQ(program_.Row(6), " index to: ? list.txt");
}

// Esc after N records leaves exactly the first N lines of the full listing,
// also once the lines have filled a block of output or more.
TEST(ListingEscTest, EscAfterNRecordsLeavesExactlyTheirLines) {
  const int count = 1200;  // 80 bytes a line: more than a block of output
  const std::vector<std::string> records = WithCodes(std::vector<std::string>(count, "3"));
  std::string full;
  {
    InProcessProgram program;
    WriteFile(program.dir() / "CAT.DAT", CatalogueBytes(records));
    program.backend().Pipe("list.txt\r");
    ASSERT_EQ(program.Run({"cat.dat", kMarker}), 0);
    full = ReadFile(program.dir() / "list.txt");
    ASSERT_EQ(Listed(full).size(), static_cast<std::size_t>(count));
  }
  const std::size_t line = full.find("\r\n") + 2;
  ASSERT_GT(count * line, FileTable::kTextOutputBlock);
  for (const int listed :
       {0, 1, 4, static_cast<int>(FileTable::kTextOutputBlock / line) + 1, count - 1}) {
    SCOPED_TRACE(std::to_string(listed) + " records listed");
    InProcessProgram program;
    WriteFile(program.dir() / "CAT.DAT", CatalogueBytes(records));
    // For 4 listed records Esc comes at poll 1200 + 1 + 4 + 1 = 1206, the listing's fifth, before
    // the fifth line is written.
    int polls = 0;
    program.backend().set_before_poll([&] {
      // The loader polls once per record read (the one past the last
      // included), the listing once per entry, before it is written.
      if (++polls == count + 1 + listed + 1) program.backend().Type("\x1b");
    });
    program.backend().Pipe("list.txt\r");
    ASSERT_EQ(program.Run({"cat.dat", kMarker}), 0);
    EXPECT_TRUE(ReadFile(program.dir() / "list.txt") == full.substr(0, listed * line));
  }
}

TEST_F(ListingJobTest, EscWhileLoadingEndsBeforeThePrompt) {
  // Esc is typed before each poll, so the loader's first one sees it and the piped answer is not
  // asked for.
  program_.backend().set_before_poll([&] { program_.backend().Type("\x1b"); });
  ASSERT_EQ(List(WithCodes(std::vector<std::string>(20, "3"))), 0);
  EXPECT_FALSE(std::filesystem::exists(program_.dir() / "list.txt"));
  EXPECT_EQ(program_.Row(6), "");
}

TEST_F(ListingJobTest, BreakOfThePromptEndsWith130) {
  // Ctrl-C breaks the prompt before the job opens the listing file, so the two letters typed leave
  // no file.
  EXPECT_EQ(List(WithCodes(std::vector<std::string>(9, "5")), "li\x03"), 130);
  EXPECT_FALSE(std::filesystem::exists(program_.dir() / "list.txt"));
  EXPECT_EQ(program_.Row(7), "*Break*");
}

}  // namespace
}  // namespace quiv::testing
