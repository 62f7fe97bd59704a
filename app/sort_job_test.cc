/*
 * Runs the whole program in process on small catalogues in a scratch directory, then judges the
 * run by its exit status, the files left behind and the screen. The first cases check a finished
 * sort: record order, the rebuilt header, the backup and the progress bar. The later ones make the
 * run fail, or change a file in the middle of it through a hook on a file system call, and check
 * which bytes and names survive. Expected values are compared with bytes kept from before the run,
 * since a finished sort replaces the catalogue.
 */
#include "app/sort_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/in_process_program.h"
#include "tests/support/faulty_file_system.h"

namespace quiv::testing {
namespace {

// Shared by the cases that sort a single VOLMARK.DAT. The test framework builds a new fixture for
// each test, so no test sees another's directory or screen. Result() means something only after
// Sort(), which writes the file that it reads.
class SortJobTest : public ::testing::Test {
 protected:
  // Writes VOLMARK.DAT from `records` and runs the sort on it.
  int Sort(const std::vector<std::string>& records) {
    original_ = CatalogueBytes(records);
    WriteFile(program_.dir() / "VOLMARK.DAT", original_);
    // The name is typed in lower case while the file is VOLMARK.DAT, so each of these cases also
    // depends on the lookup that ignores case.
    return program_.Run({"volmark.dat"});
  }
  std::vector<std::string> Result() {
    return RecordTexts(ReadFile(program_.dir() / "VOLMARK.DAT"));
  }

  InProcessProgram program_;
  // The input bytes as written, needed to compare with the backup once the catalogue itself has
  // been replaced.
  std::string original_;
};

TEST_F(SortJobTest, SortsByNameKeepsTheBackupAndRebuildsTheHeader) {
  std::vector<std::string> records{MarkedHeader(" 12 "), DataRecord("PEAR", "10"),
                                   DataRecord("APPLE", "20"), DataRecord("FIG", "30")};
  // Seven names that all start with Z, added out of order: only their later letters can decide, as
  // with ZERO before ZETA. They bring the file to ten data records.
  for (const char* name : {"ZULU", "ZEBRA", "ZINC", "ZETA", "ZONE", "ZERO", "ZIP"}) {
    records.push_back(DataRecord(name, "1"));
  }
  ASSERT_EQ(Sort(records), 0);

  const std::vector<std::string> result = Result();
  ASSERT_EQ(result.size(), 11u);
  std::vector<std::string> names;
  // Index 0 is the control header, which stays first and takes no part in the order.
  for (std::size_t i = 1; i < result.size(); ++i) names.push_back(result[i].substr(0, 12));
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "APPLE       ", "FIG         ", "PEAR        ", "ZEBRA       ", "ZERO        ",
                "ZETA        ", "ZINC        ", "ZIP         ", "ZONE        ", "ZULU        "}));
  for (std::size_t i = 1; i < result.size(); ++i) {
    // Each output record must equal an input record byte for byte: sorting moves whole records and
    // reformats nothing in them.
    EXPECT_NE(std::find(records.begin(), records.end(), result[i]), records.end());
  }
  const std::string header = result[0];
  ASSERT_EQ(header.size(), 78u);
  EXPECT_EQ(header.substr(0, 3), kControlMark);
  // The count includes the header itself: 10 data records and 1 header give 11.
  EXPECT_EQ(header.substr(3, 5), " 11  ");
  EXPECT_EQ(header.substr(9, 5), " 0   ");
  EXPECT_EQ(header.substr(15, 1), " ");
  // The amounts sum to 10 + 20 + 30 and seven times 1, which is 67, set left in an 11-column
  // field.
  EXPECT_EQ(header.substr(17, 11), "67         ");
  // The carried value is copied from the old header, not worked out from the records.
  EXPECT_EQ(header.substr(28, 4), " 12 ");
  EXPECT_EQ(header.substr(32, 44), "<-----QUIV Control Header - Reference only..");
  EXPECT_EQ(ReadFile(program_.dir() / "volmark.bak"), original_);
  EXPECT_EQ(NameSet(program_.dir().path()), (std::set<std::string>{"VOLMARK.DAT", "volmark.bak"}));
}

TEST_F(SortJobTest, DeletedRecordIsReportedAndLeftOut) {
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 0; i < 10; ++i) records.push_back(DataRecord("NAME" + std::to_string(i), "100"));
  std::string marked = DataRecord("GONE", "5000");
  // The last three of the 78 columns hold the deletion mark. The name and amount stay readable, so
  // the report can show the record and the sum can prove that 5000 was left out.
  marked.replace(75, 3, "\xB1\xB1\xB1");
  // Takes the place of NAME3 rather than adding a record: 9 live records remain, giving a count of
  // 10 with the header and a sum of 9 times 100.
  records[4] = marked;
  ASSERT_EQ(Sort(records), 0);

  const std::vector<std::string> result = Result();
  ASSERT_EQ(result.size(), 10u);
  EXPECT_EQ(std::count(result.begin(), result.end(), marked), 0);
  EXPECT_EQ(result[0].substr(3, 5), " 10  ");
  EXPECT_EQ(result[0].substr(17, 11), "900        ");
  EXPECT_EQ(program_.Row(15), "Record flagged/deleted from Library:");
  EXPECT_EQ(program_.Row(16), marked);
  EXPECT_EQ(program_.Row(18), "Total records deleted:  1");
  // Reported before the first meter update of the rewrite: colour 15.
  EXPECT_EQ(program_.screen().At(15, 1).foreground, 15);
}

TEST_F(SortJobTest, AmountFieldsAreSummedByTheirNumericValues) {
  // Leading blanks are skipped, and text that is no number or an empty field adds nothing: 1000 +
  // 500 + 0 = 1500.
  std::vector<std::string> records{MarkedHeader(), DataRecord("A", "     1000"),
                                   DataRecord("B", "500"), DataRecord("C", "abc")};
  for (int i = 0; i < 7; ++i) records.push_back(DataRecord("D" + std::to_string(i), ""));
  ASSERT_EQ(Sort(records), 0);
  EXPECT_EQ(Result()[0].substr(17, 11), "1500       ");
}

TEST_F(SortJobTest, EveryRecordIsRewrittenWhateverTheStep) {
  for (int data : {9, 10, 25, 99}) {
    InProcessProgram program;
    std::vector<std::string> records{MarkedHeader()};
    // Adding 1000 keeps every number at four digits, so that text order equals number order; with
    // plain numbers N10 would come before N9. The input runs downwards, the reverse of the wanted
    // result.
    for (int i = data; i > 0; --i) records.push_back(DataRecord("N" + std::to_string(1000 + i)));
    WriteFile(program.dir() / "VOLMARK.DAT", CatalogueBytes(records));
    ASSERT_EQ(program.Run({"VOLMARK.DAT"}), 0) << data;
    const auto result = RecordTexts(ReadFile(program.dir() / "VOLMARK.DAT"));
    ASSERT_EQ(result.size(), static_cast<std::size_t>(data + 1)) << data;
    EXPECT_TRUE(std::is_sorted(result.begin() + 1, result.end())) << data;
    // Ten entries make a step of one: the update after the tenth entry
    // (position 11) fills eleven cells.
    const int last_cell = data == 10 ? 53 : 52;
    EXPECT_EQ(program.screen().At(9, last_cell).byte, 0xFE) << data;
    // The cell after the last filled one must still be blank, which fixes the bar's exact length
    // and not just its minimum.
    EXPECT_EQ(program.screen().At(9, last_cell + 1).byte, ' ') << data;
  }
}

// Pins the order of equal names, which is not their input order: the A records 3, 5, 7 come out as
// 5, 3, 7. A change of sorting method that reorders ties fails here even though the names are
// still sorted.
TEST_F(SortJobTest, EqualNamesComeOutInTheSortsOrder) {
  // Keys B A B A B A B give the records 5 3 7 6 4 8 2; records 9 and 10
  // begin with a blank and end the data.
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 0; i < 7; ++i)
    records.push_back(DataRecord(i % 2 ? "A" : "B", "", "", char('a' + i)));
  records.push_back(" end of data");
  records.push_back(" after the end");
  ASSERT_EQ(Sort(records), 0);
  const auto result = Result();
  ASSERT_EQ(result.size(), 8u);
  // Record numbers count from 1 with the header as record 1, hence the subtraction: number 5 is
  // records[4], the second A.
  const int order[] = {5, 3, 7, 6, 4, 8, 2};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(result[i + 1], records[order[i] - 1]) << i;
}

// Failures leave the catalogue byte for byte as it was and no new file.
TEST(RamSortRunFailureTest, CatalogueIsUnchangedWhenTheRunFails) {
  struct Case {
    const char* what;
    std::string catalogue_name;
    std::vector<std::string> records;
    // A plain function pointer, so the lambdas given here capture nothing and get the directory as
    // an argument; null means that the case needs no preparation.
    void (*prepare)(const std::string& dir);
    // The names expected in the directory afterwards. Where volmark.bak is listed without having
    // been there before, the run failed only after its complete backup had taken that name.
    std::set<std::string> left;
  };
  auto data = [](std::vector<std::string> records) {
    // Pads to 11 records, numbering by the current size: a lone header gains FILL1 to FILL10.
    while (records.size() < 11)
      records.push_back(DataRecord("FILL" + std::to_string(records.size())));
    return records;
  };
  // In the sum case two amounts make 1999999998, which still fits a signed 32-bit number; the
  // third makes 2999999997, past its limit of 2147483647.
  const Case cases[] = {
      {"carried value 1000",
       "VOLMARK.DAT",
       data({MarkedHeader("1000")}),
       nullptr,
       {"VOLMARK.DAT", "volmark.bak"}},
      {"amount sum beyond 32 bits",
       "VOLMARK.DAT",
       data({MarkedHeader(), DataRecord("A", "999999999"), DataRecord("B", "999999999"),
             DataRecord("C", "999999999")}),
       nullptr,
       {"VOLMARK.DAT", "volmark.bak"}},
      {"catalogue named volmark.bak",
       "VoLmArK.BaK",
       data({MarkedHeader()}),
       nullptr,
       {"VoLmArK.BaK"}},
      {"backup is a directory",
       "VOLMARK.DAT",
       data({MarkedHeader()}),
       [](const std::string& dir) { std::filesystem::create_directory(dir + "/volmark.bak"); },
       {"VOLMARK.DAT", "volmark.bak"}},
      {"catalogue may not be written",
       "VOLMARK.DAT",
       data({MarkedHeader()}),
       [](const std::string& dir) { ::chmod((dir + "/VOLMARK.DAT").c_str(), 0444); },
       {"VOLMARK.DAT"}},
  };
  for (const Case& c : cases) {
    InProcessProgram program;
    const std::string bytes = CatalogueBytes(c.records);
    WriteFile(program.dir() / c.catalogue_name, bytes);
    // Must follow the write above, because one case makes the finished file read-only.
    if (c.prepare) c.prepare(program.dir().path());
    EXPECT_EQ(program.Run({c.catalogue_name}), 1) << c.what;
    EXPECT_EQ(ReadFile(program.dir() / c.catalogue_name), bytes) << c.what;
    EXPECT_EQ(NameSet(program.dir().path()), c.left) << c.what;
    EXPECT_EQ(program.Row(1), "The QUIVSORT program could not function...") << c.what;
  }
}

TEST(RamSortRunFailureTest, CatalogueThatIsTheBackupByAnotherNameIsRefused) {
  InProcessProgram program;
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 0; i < 10; ++i) records.push_back(DataRecord("X" + std::to_string(i)));
  const std::string bytes = CatalogueBytes(records);
  WriteFile(program.dir() / "volmark.bak", bytes);
  // Both names now stand for one file, so comparing names cannot reveal that the catalogue is the
  // backup; the run has to recognise the file itself. Writing the backup would otherwise write
  // over the catalogue.
  std::filesystem::create_hard_link(program.dir() / "volmark.bak", program.dir() / "CAT.DAT");
  EXPECT_EQ(program.Run({"cat.dat"}), 1);
  EXPECT_EQ(ReadFile(program.dir() / "CAT.DAT"), bytes);
  EXPECT_EQ(ReadFile(program.dir() / "volmark.bak"), bytes);
}

// Another process writes into the run's new backup after the copy, before
// it is flushed: in a data slot, and in the header slot. Either way the run
// fails, and neither the catalogue nor the earlier volmark.bak changes.
TEST(RamSortRunFailureTest, ABackupChangedDuringTheRewriteNeverTakesTheName) {
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 30; i > 0; --i) records.push_back(DataRecord("N" + std::to_string(i + 10)));
  const std::string bytes = CatalogueBytes(records);
  // Slots are 80 bytes, and slot 0 is the header. Offset 30 * 80 + 5 = 2405 lies in slot 30, the
  // last of the 31, and offset 5 in the header's slot.
  for (const FileOffset offset : {FileOffset{30 * 80 + 5}, FileOffset{5}}) {
    InProcessProgram program;
    WriteFile(program.dir() / "VOLMARK.DAT", bytes);
    WriteFile(program.dir() / "volmark.bak", "earlier");
    HostFileSystem real;
    FaultyFileSystem faulty(real);
    // The first flush is the backup's: both new files are written.
    faulty.BeforeNth(FsCall::kFlush, 1, [&] {
      for (const std::string& name : Names(program.dir().path())) {
        // The new backup has a temporary name whose ending varies, so it is found by its
        // beginning. If none matched, nothing would be altered, the run would finish, and the
        // expected status of 1 would expose it.
        if (name.rfind(".volmark.bak.new-", 0) != 0) continue;
        // Goes straight to the real file system, so the interfering write does not pass through
        // the wrapper whose calls are being counted.
        const int fd = real.Open(program.dir() / name, {.access = Access::kWrite});
        ASSERT_GE(fd, 0);
        ASSERT_EQ(real.WriteAt(fd, "X", 1, offset), 1);
        real.Close(fd);
      }
    });
    EXPECT_EQ(program.Run({"volmark.dat"}, faulty), 1) << offset;
    EXPECT_EQ(ReadFile(program.dir() / "VOLMARK.DAT"), bytes) << offset;
    EXPECT_EQ(ReadFile(program.dir() / "volmark.bak"), "earlier") << offset;
    EXPECT_EQ(Names(program.dir().path()),
              (std::vector<std::string>{"VOLMARK.DAT", "volmark.bak"}));
  }
}

// Another program rewrites the catalogue after the check has read record 1
// and shown the loading display, just before the run takes its lock. A new
// carried value is sorted with the file and kept in the new header; a file
// that the display no longer describes (another record estimate, no control
// mark) is refused with nothing changed.
TEST(RamSortRunChangedBeforeTheLockTest, TheRunJudgesAndSortsTheBytesItLocked) {
  std::vector<std::string> records{MarkedHeader(" 12 ")};
  for (int i = 20; i > 0; --i) records.push_back(DataRecord("M" + std::to_string(i + 10), "1"));
  const std::string original = CatalogueBytes(records);
  struct Case {
    const char* what;
    std::string changed;
    bool sorted;  // else refused
  };
  std::string carried = original;
  // Each slot has two bytes before its text, so header column 28 is at file offset 30. The
  // replacement has the same length, which leaves the file size and the record estimate unchanged.
  carried.replace(2 + 28, 4, " 77 ");
  std::string unmarked = original;
  unmarked.replace(2, 3, "   ");
  const Case cases[] = {
      {"a new carried value", carried, true},
      {"two records more", original + Slot(DataRecord("A1", "1")) + Slot(DataRecord("A2", "1")),
       false},
      {"the control mark gone", unmarked, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessProgram program;
    WriteFile(program.dir() / "cat.dat", original);
    HostFileSystem real;
    FaultyFileSystem faulty(real);
    // The hook fires inside Run(), just before the first lock request: late enough for the check
    // to have seen the old bytes, early enough for the run to read the new ones.
    faulty.BeforeNth(FsCall::kLockForRun, 1,
                     [&] { WriteFile(program.dir() / "cat.dat", c.changed); });
    EXPECT_EQ(program.Run({"cat.dat"}, faulty), c.sorted ? 0 : 1);
    if (c.sorted) {
      const std::vector<std::string> result = RecordTexts(ReadFile(program.dir() / "cat.dat"));
      ASSERT_EQ(result.size(), 21u);
      EXPECT_EQ(result[0].substr(28, 4), " 77 ");
      EXPECT_EQ(result[1].substr(0, 3), "M11");
      // The backup must hold the changed bytes, not those the check saw: it is made from what was
      // read under the lock.
      EXPECT_EQ(ReadFile(program.dir() / "volmark.bak"), c.changed);
    } else {
      EXPECT_EQ(program.report(),
                "quivsort: cat.dat: another program changed it as the sort began, so that it is "
                "no longer the file shown; nothing was changed\n");
      EXPECT_EQ(ReadFile(program.dir() / "cat.dat"), c.changed);
      // No volmark.bak here: this refusal comes before any backup takes its name.
      EXPECT_EQ(NameSet(program.dir().path()), (std::set<std::string>{"cat.dat"}));
    }
  }
}

TEST(RamSortRunEmptyTest, NothingLoadedGivesAHeaderAlone) {
  InProcessProgram program;
  std::vector<std::string> records{MarkedHeader()};
  // The very first data record starts with a blank and so ends the data, leaving nothing to load
  // from any of the ten.
  for (int i = 0; i < 10; ++i) records.push_back(" begins with a blank");
  WriteFile(program.dir() / "VOLMARK.DAT", CatalogueBytes(records));
  ASSERT_EQ(program.Run({"volmark.dat"}), 0);
  const auto result = RecordTexts(ReadFile(program.dir() / "VOLMARK.DAT"));
  ASSERT_EQ(result.size(), 1u);
  // The header counts itself, so an empty catalogue shows 1 and not 0.
  EXPECT_EQ(result[0].substr(3, 5), " 1   ");
  // No sorting line: the empty line ends row 5 and "Copying" is on row 6.
  EXPECT_EQ(program.Row(6), "Copying VOLMARK.DAT to VOLMARK.BAK (for restoration if needed...)");
}

}  // namespace
}  // namespace quiv::testing
