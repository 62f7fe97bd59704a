// The open-file table's cases that need what only a POSIX host has: a
// symbolic link followed, and names told apart by case, which the table
// finds in their spelling on disk itself (on Windows the file system does).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "services/file_table.h"
#include "services/run_time_error.h"
#include "tests/support/faulty_file_system.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

// The open catalogue reached through a symbolic link is still the open
// catalogue: it is not emptied as a text file.
TEST(FileTablePosixTest, TheOpenCatalogueCannotBecomeATextFileThroughALink) {
  testing::ScratchDir dir;
  const std::string catalogue = testing::Slot("HEADER") + testing::Slot("ENTRY");
  testing::WriteFile(dir / "VOLMARK", catalogue);
  std::filesystem::create_symlink(dir / "VOLMARK", dir / "soft");
  HostFileSystem host;
  FileTable files(host);
  files.OpenRecordFile(1, dir / "VOLMARK", 80);
  EXPECT_THROW(files.OpenTextFile(2, dir / "soft"), RunTimeError);
  EXPECT_FALSE(files.IsOpen(2));
  files.CloseAll();
  EXPECT_EQ(testing::ReadFile(dir / "VOLMARK"), catalogue);
}

// A name is found in its spelling on disk, ignoring case, for a record file
// and for a text file (which is emptied, not made again in the spelling
// typed); a name with a wildcard is refused before any open.
TEST(FileTablePosixTest, NamesAreFoundInTheirSpellingOnDisk) {
  testing::ScratchDir dir;
  for (const char* name : {"EMPTY", "volmark.bak", "A"}) testing::WriteFile(dir / name, "");
  testing::WriteFile(dir / "LIST", "old contents");
  HostFileSystem host;
  FaultyFileSystem counted(host);
  FileTable files(counted);
  files.OpenRecordFile(1, dir / "empty", 80);
  EXPECT_EQ(files.HostPathOf(1), dir / "EMPTY");
  files.OpenRecordFile(2, dir / "VOLMARK.BAK", 80);
  EXPECT_EQ(files.HostPathOf(2), dir / "volmark.bak");
  files.OpenTextFile(3, dir / "list");
  files.CloseFile(3);
  EXPECT_EQ(testing::ReadFile(dir / "LIST"), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "list"));

  counted.ResetCounts();
  EXPECT_THROW(files.OpenRecordFile(4, dir / "A*", 80), RunTimeError);
  EXPECT_THROW(files.OpenTextFile(4, dir / "L?ST"), RunTimeError);
  EXPECT_EQ(counted.Count(FsCall::kOpen), 0);
  files.CloseAll();
}

}  // namespace
}  // namespace quiv
