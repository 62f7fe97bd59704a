#include "services/loaded_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/file_system.h"
#include "services/file_table.h"
#include "services/run_time_error.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

using testing::Slot;

// A record read from loaded bytes is the record read of the file that holds
// them: the same text, the same end-of-file indicator, the same refusal,
// also where the end of the file cuts a slot or a length word is too large.
TEST(LoadedRecordsTest, EveryRecordReadsAsFromTheFile) {
  const std::string full = Slot("HEADER");
  const std::string files[] = {
      "",                                         // an empty file
      full + Slot("ABC", false),                  // a short last slot
      full + Slot("ABCDEF", false).substr(0, 5),  // cut in the text
      full + std::string("\x04\0AB\0", 5),        // cut where the text holds 00h
      full + "\x03",                              // cut in the length word
      full + std::string(80, '\0') + Slot(std::string(78, 'y')),
      full + std::string{79, 0} + "too long",  // a length word over 78
      full + std::string{'\xFF', '\xFF'},      // the largest length word
  };
  testing::ScratchDir dir;
  HostFileSystem file_system;
  for (const std::string& bytes : files) {
    testing::WriteFile(dir / "CAT", bytes);
    FileTable table(file_system);
    table.OpenRecordFile(1, dir / "CAT", 80);
    LoadedRecords loaded(bytes, 80);
    for (std::int32_t record = 1; record <= 5; ++record) {
      SCOPED_TRACE(std::to_string(bytes.size()) + " bytes, record " + std::to_string(record));
      std::optional<Text> from_file;
      try {
        from_file = table.ReadRecord(1, record);
      } catch (const RunTimeError&) {
      }
      if (!from_file) {
        EXPECT_THROW(loaded.Read(record), RunTimeError);
        continue;
      }
      EXPECT_EQ(loaded.Read(record), *from_file);
      EXPECT_EQ(loaded.EndOfFile(), table.EndOfFile(1));
    }
  }
}

TEST(LoadedRecordsTest, ARecordBelowOneRaises) {
  LoadedRecords loaded(Slot("A"), 80);
  EXPECT_THROW(loaded.Read(0), RunTimeError);
}

}  // namespace
}  // namespace quiv
