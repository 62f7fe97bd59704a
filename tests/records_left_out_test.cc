// The records that a sort leaves out: a record that starts with a blank ends
// the catalogue's data, so it and every record after it are not written
// into the sorted catalogue. When any of them holds more than blanks, one
// line on standard error says how many were left out and that volmark.bak
// keeps them; stale slots of blanks pass without a word. Either way the run
// finishes with exit code 0, and only the catalogue and volmark.bak change.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/quivsort_runner.h"

namespace quiv::testing {
namespace {

namespace fs = std::filesystem;

// Every file in `directory` with its bytes.
std::map<std::string, std::string> Files(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory))
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

// Twelve data records after a marked header: the data the sort keeps.
std::vector<std::string> KeptRecords() {
  std::vector<std::string> records = {MarkedHeader()};
  for (const char* name : {"WREN", "ROBIN", "OWL", "DOVE", "KITE", "LARK", "CROW", "JAY", "TIT",
                           "RAIL", "SWIFT", "GULL"})
    records.push_back(DataRecord(name, "7", "12"));
  return records;
}

// The catalogue `bytes` as a sort leaves it.
std::string Sorted(const std::string& bytes) {
  ScratchDir dir;
  WriteFile(dir / "cat.dat", bytes);
  RunQuivsort({"cat.dat"}, dir.path());
  return ReadFile(dir / "cat.dat");
}

TEST(RecordsLeftOutTest, TheSortTellsOfRecordsAfterTheEndOfTheDataThatHoldText) {
  const std::string blanks(78, ' ');
  const std::string one_blank_slot = Slot(blanks);
  // A slot whose length word (200) no record can have.
  const std::string unreadable = std::string("\xC8\x00", 2) + std::string(78, 'X');
  struct Case {
    const char* label;
    std::string after;   // the slots after the twelve data records (records 14 on)
    std::string notice;  // what follows "quivsort: cat.dat: "; "" for no line
  };
  const Case cases[] = {
      {"data behind a record that starts with a blank",
       Slot(" STRAY" + blanks.substr(6)) + Slot(DataRecord("HERON")) + Slot(DataRecord("STORK")),
       "3 records were left out, records 14 to 16: record 14 starts with a blank, which ends the "
       "catalogue's data; volmark.bak keeps them"},
      {"data behind stale slots of blanks",
       one_blank_slot + one_blank_slot + Slot(DataRecord("HERON")),
       "3 records were left out, records 14 to 16: record 14 starts with a blank, which ends the "
       "catalogue's data; volmark.bak keeps them"},
      {"one last record that starts with a blank", Slot(" LAST"),
       "1 record was left out, record 14: it starts with a blank, which ends the catalogue's data; "
       "volmark.bak keeps it"},
      {"a last slot cut short that holds text", one_blank_slot + Slot("ABC", false),
       "2 records were left out, records 14 to 15: record 14 starts with a blank, which ends the "
       "catalogue's data; volmark.bak keeps them"},
      {"a slot that cannot be read as a record", one_blank_slot + unreadable,
       "2 records were left out, records 14 to 15: record 14 starts with a blank, which ends the "
       "catalogue's data; volmark.bak keeps them"},
      {"stale slots of blanks", one_blank_slot + one_blank_slot + one_blank_slot, ""},
      {"stale slots of blanks, 00h bytes and empty texts",
       one_blank_slot + std::string(80, '\0') + Slot("") + Slot(" " + std::string(20, '\0')), ""},
      {"no record after the data", "", ""},
  };
  const std::string kept = CatalogueBytes(KeptRecords());
  const std::string sorted = Sorted(kept);
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string original = kept + c.after;
    WriteFile(dir / "cat.dat", original);
    const RunResult run = RunQuivsort({"cat.dat"}, dir.path());
    EXPECT_EQ(run.exit_code, 0) << c.label << "\n" << run.out << run.err;
    EXPECT_EQ(run.err, c.notice.empty() ? "" : "quivsort: cat.dat: " + c.notice + "\n") << c.label;
    const std::map<std::string, std::string> expected = {{"cat.dat", sorted},
                                                         {"volmark.bak", original}};
    EXPECT_EQ(Files(dir.path()), expected) << c.label;
  }
}

}  // namespace
}  // namespace quiv::testing
