// Whole runs, in process on the scripted backend, at edges that only a whole
// run shows: keys typed ahead while the sort loads, the smallest tables that
// still reach the rewrite meter's last update or the listing's second band,
// and a catalogue that the user may write only through its group.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/progress_meter.h"
#include "tests/in_process_program.h"
#include "tests/support/forwarding_file_system.h"

namespace quiv::testing {
namespace {

const std::string kMarker = "\u2591-\u2591";

// Header, the data records `data`, then records that end the data, up to
// the ten slots that make a catalogue long enough.
std::string CatalogueOf(const std::vector<std::string>& data) {
  std::vector<std::string> records{MarkedHeader()};
  records.insert(records.end(), data.begin(), data.end());
  while (records.size() < 10) records.push_back(" not data");
  return CatalogueBytes(records);
}

// Only the listing watches for Esc: an Esc (or any key) typed ahead while
// the sort loads is no reason to stop, and the whole catalogue is rewritten
// in order.
TEST(RunEdgesTest, KeysTypedAheadDoNotStopTheSortsLoad) {
  InProcessProgram program;
  std::vector<std::string> data;
  for (int i = 0; i < 12; ++i) data.push_back(DataRecord("N" + std::to_string(40 - i)));
  WriteFile(program.dir() / "VOLMARK.DAT", CatalogueOf(data));
  program.backend().Type("\x1b\x1b\x1b");
  ASSERT_EQ(program.Run({"volmark.dat"}), 0);

  std::vector<std::string> sorted{data.rbegin(), data.rend()};
  const std::string result = ReadFile(program.dir() / "VOLMARK.DAT");
  ASSERT_EQ(result.size(), 80u * 13);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(result.substr(80 * (i + 1), 80), Slot(sorted[i])) << i;
  }
  EXPECT_EQ(result.substr(2 + 3, 5), " 13  ");  // the header counts all 13 records
}

// One record loaded: the rewrite has no block of a tenth to update after,
// so its last update, one of one, fills the whole row-9 meter.
TEST(RunEdgesTest, OneRecordLoadedFillsTheRewriteMeter) {
  InProcessProgram program;
  WriteFile(program.dir() / "VOLMARK.DAT", CatalogueOf({DataRecord("ONLY")}));
  ASSERT_EQ(program.Run({"volmark.dat"}), 0);
  for (int cell = 0; cell < kMeterCells; ++cell) {
    const Cell& at = program.screen().At(9, kMeterColumn + cell);
    EXPECT_EQ(at.byte, static_cast<std::uint8_t>(kFilledCell)) << cell;
    EXPECT_EQ(at.foreground, kFilledMeterColour) << cell;
  }
}

// Ten entries are the smallest table in which codes of two digits are
// looked for; nine entries are too few. The band-1 record comes first.
TEST(RunEdgesTest, TheSecondBandIsListedFromTenEntriesOn) {
  struct Case {
    int entries;
    std::string listing;
  };
  for (const Case& c : {Case{10, "R1,R2,"}, Case{9, "R1,"}}) {
    InProcessProgram program;
    std::vector<std::string> data{DataRecord("R2", "", "12"), DataRecord("R1", "", "3")};
    while (static_cast<int>(data.size()) < c.entries) data.push_back(DataRecord("X", "", "abc"));
    WriteFile(program.dir() / "CAT.DAT", CatalogueOf(data));
    program.backend().Pipe("list.txt\r");
    ASSERT_EQ(program.Run({"cat.dat", kMarker}), 0) << c.entries;
    std::string names;
    const std::string listing = ReadFile(program.dir() / "list.txt");
    for (std::size_t line = 0; line < listing.size(); line += 80) {
      names += listing.substr(line, 2) + ",";
    }
    EXPECT_EQ(names, c.listing) << c.entries;
  }
}

// A catalogue of mode 0464 that the user may write through its group (the
// file system shows that mode for files the user may in fact write) is no
// read-only catalogue: the sort rewrites it.
TEST(RunEdgesTest, ACatalogueWritableThroughItsGroupIsSorted) {
  class GroupWritable : public ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    int Examine(int fd, FileInfo* info) override {
      const int result = ForwardingFileSystem::Examine(fd, info);
      if (result == 0 && info->kind == FileKind::kRegular) info->permissions = 0464;
      return result;
    }
  };
  InProcessProgram program;
  std::vector<std::string> data;
  for (int i = 0; i < 10; ++i) data.push_back(DataRecord("N" + std::to_string(20 - i)));
  WriteFile(program.dir() / "VOLMARK.DAT", CatalogueOf(data));
  HostFileSystem posix;
  GroupWritable group_writable(posix);
  ASSERT_EQ(program.Run({"volmark.dat"}, group_writable), 0);
  EXPECT_EQ(ReadFile(program.dir() / "VOLMARK.DAT").substr(80, 80), Slot(data.back()));
}

}  // namespace
}  // namespace quiv::testing
