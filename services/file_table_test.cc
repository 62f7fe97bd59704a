/*
 * Drives the open-file table against real files in a scratch directory and compares what the table
 * reports with the bytes that reached the disk. Calls pass from the table through a
 * fault-injecting file system to the host one, so a test can count system calls, make a chosen one
 * fail or fall short, or refuse opens by access. The disk side is checked through separate streams
 * that bypass the table, which tells pending text output apart from written output. Record cases
 * use 80-byte slots: two bytes of length word and at most 78 of text.
 */
#include "services/file_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "services/record_slot.h"
#include "services/run_time_error.h"
#include "tests/support/faulty_file_system.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

class FileTableTest : public ::testing::Test {
 protected:
  // A write or close failure left for the end of a test shows up here as a test failure. The
  // table's destructor would ignore it. With nothing open the call does nothing, so tests may
  // close their files themselves.
  void TearDown() override { EXPECT_NO_THROW(files_.CloseAll()); }

  Text Name(const std::string& relative) const { return dir_ + "/" + relative; }
  // Reads through its own stream, so text output still gathered in the table does not appear. A
  // missing file also gives an empty string; use Exists to tell the two apart.
  std::string Bytes(const std::string& relative) const {
    std::ifstream in(dir_ + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Creates the file or replaces its whole contents. The temporary stream closes at the end of the
  // statement, so the bytes are in the file before the table opens it.
  void Put(const std::string& relative, const std::string& bytes) const {
    std::ofstream(dir_ + "/" + relative, std::ios::binary) << bytes;
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(dir_ + "/" + relative);
  }
  // The slot bytes of a record: the length word and the text.
  static std::string Slot(const std::string& text) {
    // The high byte is fixed at zero, so this holds for texts up to 255 bytes. Nothing pads the
    // slot to 80 bytes: a caller that puts another slot behind it must add the filler, as 8 bytes
    // of "HEADER" need 72 more.
    return std::string{static_cast<char>(text.size()), '\0'} + text;
  }

  // The order of these members matters: each one uses those above it, and destruction runs in
  // reverse, so the table closes its files before the file systems and the directory go away.
  const testing::ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
  HostFileSystem host_;
  FaultyFileSystem fs_{host_};
  FileTable files_{fs_};
};

TEST_F(FileTableTest, RecordLayout) {
  const Text text78(78, 'x');
  Put("CAT", "");
  files_.OpenRecordFile(1, Name("CAT"), 80);
  files_.WriteRecord(1, 1, text78);
  // The zero byte is added as a string of its own because a literal converted from a C string
  // would end at it. 4Eh is 78, the longest text an 80-byte slot holds.
  EXPECT_EQ(Bytes("CAT"), "\x4E" + std::string(1, '\0') + text78);
  EXPECT_EQ(files_.FileLength(1), 80);

  files_.WriteRecord(1, 3, "ABC");
  const std::string bytes = Bytes("CAT");
  // Slot 3 starts at (3 - 1) * 80 = 160 and takes 2 + 3 bytes, so the file ends at 165, not at the
  // slot's end of 240.
  ASSERT_EQ(bytes.size(), 165u);
  EXPECT_EQ(bytes.substr(80, 80), std::string(80, '\0'));  // the gap of slot 2
  EXPECT_EQ(bytes.substr(160), Slot("ABC"));
  EXPECT_EQ(files_.FileLength(1), 165);

  // The file ends right after this text, yet the indicator stays false: only the length word and
  // text count, not the unused rest of the slot. Record 4 starts at 240, past the end, so it reads
  // as empty and sets the indicator.
  EXPECT_EQ(files_.ReadRecord(1, 3), "ABC");
  EXPECT_FALSE(files_.EndOfFile(1));
  EXPECT_EQ(files_.ReadRecord(1, 4), "");
  EXPECT_TRUE(files_.EndOfFile(1));
  EXPECT_EQ(files_.ReadRecord(1, 2), "");  // the gap reads as an empty record
  EXPECT_FALSE(files_.EndOfFile(1));
  EXPECT_EQ(files_.ReadRecord(1, 1), text78);
  EXPECT_FALSE(files_.EndOfFile(1));
  // Record 9 lies past the end and turns the indicator on; without this read the check after the
  // write would pass even if a write left the indicator alone.
  files_.ReadRecord(1, 9);
  files_.WriteRecord(1, 2, "");  // a write clears the indicator
  EXPECT_FALSE(files_.EndOfFile(1));
  EXPECT_EQ(Bytes("CAT").substr(80, 2), std::string(2, '\0'));
}

TEST_F(FileTableTest, ARecordWriteTouchesOnlyTheLengthWordAndText) {
  Put("CAT", std::string(80, '#'));
  files_.OpenRecordFile(1, Name("CAT"), 80);
  files_.WriteRecord(1, 1, "AB");
  // Two bytes of length word and two of text replace the first four; the other 76 keep their old
  // filler.
  EXPECT_EQ(Bytes("CAT"), Slot("AB") + std::string(76, '#'));
}

TEST_F(FileTableTest, ATooLongTextIsRefusedBeforeAnythingIsWritten) {
  Put("CAT", Slot("OLD"));
  files_.OpenRecordFile(1, Name("CAT"), 80);
  EXPECT_THROW(files_.WriteRecord(1, 1, Text(79, 'y')), RunTimeError);
  // Record 2 lies past the end of the file, so this also shows that a refused write does not
  // lengthen it.
  EXPECT_THROW(files_.WriteRecord(1, 2, Text(79, 'y')), RunTimeError);
  EXPECT_EQ(Bytes("CAT"), Slot("OLD"));
  EXPECT_TRUE(files_.IsOpen(1));
}

TEST_F(FileTableTest, ALengthWordAboveTheSlotRaises) {
  // The braces make a two-character string, the length word 79, where parentheses would make 79
  // zero bytes. The first slot is filled to exactly 80 bytes so that this word starts slot 2; 79
  // is one above the limit of 78.
  Put("CAT", Slot(std::string(78, 'a')) + std::string{79, 0} + std::string(78, 'b'));
  files_.OpenRecordFile(1, Name("CAT"), 80);
  EXPECT_EQ(files_.ReadRecord(1, 1), std::string(78, 'a'));
  EXPECT_THROW(files_.ReadRecord(1, 2), RunTimeError);
}

TEST_F(FileTableTest, ASlotCutByTheEndOfTheFileReadsZeroBytes) {
  // The file ends 30 bytes into slot 5, whose length word holds 40.
  const std::string text28(28, 'q');
  // Four whole slots make 320 bytes, then come the length word and 28 bytes of text. The record
  // claims 40 bytes, so the read must supply the 12 that are absent as zeros.
  Put("CAT", std::string(320, '\0') + std::string{40, 0} + text28);
  files_.OpenRecordFile(1, Name("CAT"), 80);
  EXPECT_EQ(files_.ReadRecord(1, 5), text28 + std::string(12, '\0'));
  EXPECT_TRUE(files_.EndOfFile(1));

  // One byte of the length word exists: it is the low byte.
  Put("ONE", std::string(80, '\0') + "\x05");
  // The absent high byte counts as zero, which makes the length 5, and all five text bytes lie
  // past the end.
  files_.OpenRecordFile(2, Name("ONE"), 80);
  EXPECT_EQ(files_.ReadRecord(2, 2), std::string(5, '\0'));
  EXPECT_TRUE(files_.EndOfFile(2));
}

TEST_F(FileTableTest, RecordNumbersOutsideTheFileRaise) {
  Put("CAT", "");
  files_.OpenRecordFile(1, Name("CAT"), 80);
  // Record 53687093 would start at 53687092 * 80 = 4294967360, beyond the largest 32-bit offset,
  // 4294967295. The record before it starts at 4294967280, which still fits.
  for (std::int32_t record : {0, -1, 53687093, 2147483647}) {
    EXPECT_THROW(files_.ReadRecord(1, record), RunTimeError) << record;
    EXPECT_THROW(files_.WriteRecord(1, record, "A"), RunTimeError) << record;
  }
  // The last slot whose offset fits in 32 bits.
  EXPECT_EQ(files_.ReadRecord(1, 53687092), "");
  EXPECT_TRUE(files_.EndOfFile(1));
  // Neither the refused writes nor the read far past the end made the file longer.
  EXPECT_EQ(files_.FileLength(1), 0);
}

// A record file is never created: a missing one raises, naming the file as
// given, and is not made.
TEST_F(FileTableTest, OpeningAMissingFileRaisesAndCreatesNothing) {
  // Caught by hand instead of with EXPECT_THROW because the text of the error is checked too,
  // including that it starts with the name as the caller gave it.
  try {
    files_.OpenRecordFile(1, Name("new.dat"), 80);
    ADD_FAILURE() << "a missing file opened";
  } catch (const RunTimeError& error) {
    EXPECT_TRUE(error.names_file());
    EXPECT_EQ(std::string(error.what()),
              dir_ + "/new.dat: cannot open it: No such file or directory");
  }
  EXPECT_FALSE(files_.IsOpen(1));
  EXPECT_FALSE(Exists("new.dat"));
  EXPECT_FALSE(Exists("NEW.DAT"));

  Put("EMPTY", "");
  files_.OpenRecordFile(1, Name("empty"), 80);
  // The indicator reports the last read, not the file's state, so it is false after opening even
  // though the file holds no bytes.
  EXPECT_FALSE(files_.EndOfFile(1));
  EXPECT_EQ(files_.AccessOf(1), FileAccess::kReadWrite);
}

TEST_F(FileTableTest, OneFileMayBeOpenAsTwoRecordFiles) {
  Put("volmark.bak", Slot("HEAD"));
  files_.OpenRecordFile(1, Name("VOLMARK.BAK"), 80);
  files_.OpenRecordFile(2, Name("volmark.bak"), 80);
  files_.WriteRecord(1, 2, "X");
  EXPECT_EQ(files_.ReadRecord(2, 2), "X");  // no cache between them
  EXPECT_EQ(files_.ReadRecord(2, 1), "HEAD");
}

TEST_F(FileTableTest, TheOpenCatalogueCannotBecomeATextFile) {
  const std::string catalogue = Slot("HEADER") + std::string(72, ' ') + Slot("ENTRY");
  Put("VOLMARK", catalogue);
  // A hard link gives the same file a second name with nothing in the path to connect the two, so
  // only a comparison of device and inode can refuse "HARD" below.
  std::filesystem::create_hard_link(dir_ + "/VOLMARK", dir_ + "/hard");
  files_.OpenRecordFile(1, Name("VOLMARK"), 80);
  for (const char* spelling : {"VOLMARK", "volmark", "./VOLMARK", "HARD"}) {
    EXPECT_THROW(files_.OpenTextFile(2, Name(spelling)), RunTimeError) << spelling;
    EXPECT_FALSE(files_.IsOpen(2));
  }
  EXPECT_EQ(Bytes("VOLMARK"), catalogue);
  EXPECT_EQ(files_.ReadRecord(1, 2), "ENTRY");

  // Nor can an open text file be opened again for writing.
  files_.OpenTextFile(2, Name("LIST"));
  files_.WriteLine(2, "kept");
  // The refusal must come before the file is emptied and must leave the first opening usable:
  // "kept" is still pending here and reaches the disk at CloseAll.
  EXPECT_THROW(files_.OpenTextFile(3, Name("list")), RunTimeError);
  files_.CloseAll();
  EXPECT_EQ(Bytes("LIST"), "kept\r\n");
}

TEST_F(FileTableTest, AReadOnlyFileOpensForReading) {
  Put("RO", Slot("ONLY"));
  using std::filesystem::perms;
  std::filesystem::permissions(dir_ + "/RO",
                               perms::owner_read | perms::group_read | perms::others_read);
  files_.OpenRecordFile(1, Name("RO"), 80);
  EXPECT_EQ(files_.AccessOf(1), FileAccess::kReadOnly);
  EXPECT_EQ(files_.ReadRecord(1, 1), "ONLY");
  EXPECT_THROW(files_.WriteRecord(1, 1, "NEW"), RunTimeError);
  EXPECT_EQ(Bytes("RO"), Slot("ONLY"));
  EXPECT_THROW(files_.OpenTextFile(2, Name("RO")), RunTimeError);
  files_.CloseAll();
  // Tried again with the file closed, since the refusal above could have come from the file being
  // open already. This one can only come from its permissions.
  EXPECT_THROW(files_.OpenTextFile(2, Name("RO")), RunTimeError);
  EXPECT_EQ(Bytes("RO"), Slot("ONLY"));
}

// A file that shows its permission bits as `mode` while the host lets the
// user write it: as a file of another owner does whose group or others may
// write, for a user of that group or one of the others.
class ShownMode : public ForwardingFileSystem {
 public:
  ShownMode(FileSystem& inner, Permissions mode) : ForwardingFileSystem(inner), mode_(mode) {}
  int Examine(int fd, FileInfo* info) override {
    const int result = ForwardingFileSystem::Examine(fd, info);
    // The bits are replaced only after a successful call; a failed one passes its result on and
    // leaves `info` as it was.
    if (result == 0) info->permissions = mode_;
    return result;
  }

 private:
  Permissions mode_;
};

// Read-only is what the user may do, not the owner's write bit: a file that
// the user may write through its group or as one of the others opens for
// writing; one that nobody may write is read-only, whoever asks.
TEST_F(FileTableTest, ReadOnlyMeansThatNobodyMayWrite) {
  struct Case {
    Permissions shown;
    FileAccess access;
  };
  // In octal, 0464 gives write permission to the group alone and 0446 to the others alone; 0444
  // gives it to nobody. The owner's write bit is off in all three, so a test of that bit alone
  // would give read-only each time.
  for (const Case& c : {Case{0464, FileAccess::kReadWrite}, Case{0446, FileAccess::kReadWrite},
                        Case{0444, FileAccess::kReadOnly}}) {
    Put("CAT", Slot("ABC"));
    ShownMode shown(host_, c.shown);
    FileTable files(shown);
    files.OpenRecordFile(1, Name("CAT"), 80);
    EXPECT_EQ(files.AccessOf(1), c.access) << std::oct << c.shown;
    files.CloseAll();
  }
}

TEST_F(FileTableTest, AccessFallsBackToWriteOnlyThenReadOnly) {
  Put("CAT", Slot("ABC"));
  // The filter's result is the error number an open fails with, and 0 lets it through. Refusing
  // read-write alone makes the table settle for write-only.
  fs_.SetOpenFilter([](const std::string&, const OpenOptions& options) {
    return options.access == Access::kReadWrite ? EACCES : 0;
  });
  files_.OpenRecordFile(1, Name("CAT"), 80);
  EXPECT_EQ(files_.AccessOf(1), FileAccess::kWriteOnly);
  EXPECT_THROW(files_.ReadRecord(1, 1), RunTimeError);
  files_.WriteRecord(1, 2, "W");
  // Slot 1 holds five bytes, so 75 zero bytes fill the gap up to record 2 at offset 80.
  EXPECT_EQ(Bytes("CAT"), Slot("ABC") + std::string(75, '\0') + Slot("W"));

  // Now both kinds of writing are refused, which leaves read-only. File 1 stays open write-only,
  // as the filter affects new opens only.
  fs_.SetOpenFilter([](const std::string&, const OpenOptions& options) {
    return options.access != Access::kRead ? EROFS : 0;
  });
  files_.OpenRecordFile(2, Name("CAT"), 80);
  EXPECT_EQ(files_.AccessOf(2), FileAccess::kReadOnly);
  EXPECT_EQ(files_.ReadRecord(2, 1), "ABC");

  fs_.SetOpenFilter([](const std::string&, const OpenOptions&) { return EACCES; });
  EXPECT_THROW(files_.OpenRecordFile(3, Name("CAT"), 80), RunTimeError);
  // A missing directory is not a matter of access.
  fs_.SetOpenFilter([](const std::string&, const OpenOptions&) { return ENOENT; });
  EXPECT_THROW(files_.OpenRecordFile(3, Name("CAT"), 80), RunTimeError);
  fs_.ClearFaults();
  EXPECT_FALSE(files_.IsOpen(3));
}

TEST_F(FileTableTest, BadOpensRaise) {
  Put("A", "");
  EXPECT_THROW(files_.OpenRecordFile(0, Name("A"), 80), RunTimeError);
  EXPECT_THROW(files_.OpenRecordFile(256, Name("A"), 80), RunTimeError);
  EXPECT_THROW(files_.OpenRecordFile(1, Name("A"), 0), RunTimeError);
  EXPECT_THROW(files_.OpenRecordFile(1, "", 80), RunTimeError);
  EXPECT_THROW(files_.OpenRecordFile(1, Name("NO/SUCH/DIR"), 80), RunTimeError);
  EXPECT_THROW(files_.OpenTextFile(1, Name("NO/SUCH/DIR")), RunTimeError);
  EXPECT_THROW(files_.OpenRecordFile(1, Text(dir_), 80), RunTimeError);  // a directory
  EXPECT_THROW(files_.OpenTextFile(1, Text(dir_)), RunTimeError);
  EXPECT_FALSE(files_.IsOpen(1));
  EXPECT_EQ(fs_.Count(FsCall::kOpen), 3);  // only the last three reached an open

  files_.OpenRecordFile(255, Name("A"), 80);
  EXPECT_THROW(files_.OpenRecordFile(255, Name("B"), 80), RunTimeError);
  // Opening a text file would create B, so its absence shows that the busy number is refused
  // before the file is touched.
  EXPECT_THROW(files_.OpenTextFile(255, Name("B")), RunTimeError);
  EXPECT_FALSE(Exists("B"));
}

TEST_F(FileTableTest, OperationsNeedTheRightKindOfOpenFile) {
  EXPECT_THROW(files_.ReadRecord(1, 1), RunTimeError);
  EXPECT_THROW(files_.WriteRecord(1, 1, "A"), RunTimeError);
  EXPECT_THROW(files_.FileLength(1), RunTimeError);
  EXPECT_THROW(files_.EndOfFile(1), RunTimeError);
  EXPECT_THROW(files_.WriteLine(1, "A"), RunTimeError);
  EXPECT_THROW(files_.AccessOf(1), RunTimeError);
  EXPECT_THROW(files_.FileLength(0), RunTimeError);
  // IsOpen answers false for a number out of range, where the other calls raise.
  EXPECT_FALSE(files_.IsOpen(0));
  EXPECT_FALSE(files_.IsOpen(300));

  Put("REC", "");
  files_.OpenRecordFile(1, Name("REC"), 80);
  files_.OpenTextFile(2, Name("TXT"));
  EXPECT_THROW(files_.WriteLine(1, "A"), RunTimeError);
  EXPECT_THROW(files_.ReadRecord(2, 1), RunTimeError);
  EXPECT_THROW(files_.WriteRecord(2, 1, "A"), RunTimeError);
  EXPECT_THROW(files_.EndOfFile(2), RunTimeError);
  EXPECT_EQ(files_.AccessOf(2), FileAccess::kWriteOnly);
  EXPECT_EQ(Bytes("REC"), "");
  EXPECT_EQ(Bytes("TXT"), "");
}

TEST_F(FileTableTest, TextOutputFiles) {
  Put("LIST", "old contents");
  files_.OpenTextFile(2, Name("list"));  // found ignoring case, emptied
  files_.CloseFile(2);
  EXPECT_EQ(Bytes("LIST"), "");

  files_.OpenTextFile(2, Name("NEW.TXT"));
  // Bytes from 80h up must go out unchanged, with no conversion to another character set.
  const Text line90(90, '\xB0');
  files_.WriteLine(2, line90);
  files_.WriteLine(2, "");
  EXPECT_EQ(Bytes("NEW.TXT"), "");  // still pending
  files_.CloseFile(2);
  EXPECT_EQ(Bytes("NEW.TXT"), line90 + "\r\n\r\n");
  files_.CloseFile(2);  // free: nothing happens
  files_.CloseAll();
  files_.CloseAll();
  EXPECT_EQ(Bytes("NEW.TXT"), line90 + "\r\n\r\n");
}

TEST_F(FileTableTest, TextOutputGoesOutInBlocks) {
  constexpr std::size_t kBlock = FileTable::kTextOutputBlock;
  files_.OpenTextFile(2, Name("LIST"));
  // With CR LF each line takes 16384 bytes, so three lines stay pending and the fourth reaches
  // 65536 exactly, which is enough to start a write.
  const Text line(kBlock / 4 - 2, 'L');  // a quarter of a block a line
  for (int i = 0; i < 3; ++i) files_.WriteLine(2, line);
  EXPECT_EQ(Bytes("LIST").size(), 0u);
  files_.WriteLine(2, line);  // a block gathered
  EXPECT_EQ(Bytes("LIST").size(), kBlock);
  files_.WriteLine(2, line);
  // Pending are then 16384 + 131072 + 2 = 147458 bytes. Two blocks go out and 16386 bytes wait for
  // the next write, so the disk holds three blocks in all.
  files_.WriteLine(2, Text(2 * kBlock, 'M'));  // a quarter and two blocks and 2: two blocks
  EXPECT_EQ(Bytes("LIST").size(), 3 * kBlock);
  const std::size_t all = 5 * (kBlock / 4) + 2 * kBlock + 2;
  // Asking for the length writes out the pending bytes first, which is why the file on disk has
  // its full size on the next line.
  EXPECT_EQ(files_.FileLength(2), static_cast<std::int32_t>(all));
  EXPECT_EQ(Bytes("LIST").size(), all);
  files_.WriteLine(2, "end");
  files_.Sync(2);
  EXPECT_EQ(Bytes("LIST").size(), all + 5);
  files_.CloseAll();
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += line + "\r\n";
  expected += Text(2 * kBlock, 'M') + "\r\nend\r\n";
  EXPECT_EQ(Bytes("LIST"), expected);
}

TEST_F(FileTableTest, EachRecordReadOrWriteIsOneSystemCall) {
  Put("CAT", "");
  files_.OpenRecordFile(1, Name("CAT"), 80);
  // Drops the calls made by opening, so that the total below covers only the records.
  fs_.ResetCounts();
  files_.WriteRecord(1, 1, Text(78, 'a'));
  files_.WriteRecord(1, 2, "short");
  EXPECT_EQ(fs_.Count(FsCall::kWriteAt), 2);
  for (std::int32_t record = 1; record <= 4; ++record) files_.ReadRecord(1, record);
  EXPECT_EQ(fs_.Count(FsCall::kReadAt), 4);
  files_.EndOfFile(1);
  // Adds up every kind of call, so an extra one, such as a size query before a read, would show.
  // Two writes and four reads make 6; EndOfFile answers from memory.
  int all = 0;
  for (int kind = 0; kind < kFsCallKinds; ++kind) all += fs_.Count(static_cast<FsCall>(kind));
  EXPECT_EQ(all, 6);
}

TEST_F(FileTableTest, AFailedRecordWriteClosesTheFileKeepingWhatWasWritten) {
  Put("CAT", "");
  files_.OpenRecordFile(1, Name("CAT"), 80);
  files_.WriteRecord(1, 1, "FIRST");
  fs_.FailNth(FsCall::kWriteAt, 1, ENOSPC);
  EXPECT_THROW(files_.WriteRecord(1, 2, "SECOND"), RunTimeError);
  EXPECT_FALSE(files_.IsOpen(1));
  EXPECT_EQ(Bytes("CAT"), Slot("FIRST"));

  files_.OpenRecordFile(1, Name("CAT"), 80);
  // Four bytes cover the length word and "SE". They stay in the file, after 7 bytes of the first
  // slot and 73 zeros up to offset 80.
  fs_.ShortWriteNth(FsCall::kWriteAt, 1, 4);
  EXPECT_THROW(files_.WriteRecord(1, 2, "SECOND"), RunTimeError);
  EXPECT_FALSE(files_.IsOpen(1));
  EXPECT_EQ(Bytes("CAT"),
            Slot("FIRST") + std::string(73, 0) + std::string(1, 6) + std::string(1, 0) + "SE");
}

TEST_F(FileTableTest, AFailedReadRaisesAndKeepsTheFileOpen) {
  Put("CAT", Slot("A"));
  files_.OpenRecordFile(1, Name("CAT"), 80);
  fs_.FailNth(FsCall::kReadAt, 1, EIO);
  EXPECT_THROW(files_.ReadRecord(1, 1), RunTimeError);
  // The injected failure is used up, so the same read works on the file that stayed open; a failed
  // write would have closed it.
  EXPECT_EQ(files_.ReadRecord(1, 1), "A");
}

TEST_F(FileTableTest, AFailedTextWriteClosesTheFile) {
  files_.OpenTextFile(2, Name("LIST"));
  // The line only gathers in memory, so the armed failure strikes in CloseFile, which must free
  // the number all the same.
  files_.WriteLine(2, "one");
  fs_.FailNth(FsCall::kWrite, 1, ENOSPC);
  EXPECT_THROW(files_.CloseFile(2), RunTimeError);
  EXPECT_FALSE(files_.IsOpen(2));

  files_.OpenTextFile(2, Name("LIST"));
  // The first write takes 100 bytes and the table goes on with the rest; that second write fails,
  // so exactly those 100 bytes remain.
  fs_.ShortWriteNth(FsCall::kWrite, 1, 100);
  fs_.FailNth(FsCall::kWrite, 2, ENOSPC);
  EXPECT_THROW(files_.WriteLine(2, Text(FileTable::kTextOutputBlock, 'x')), RunTimeError);
  EXPECT_FALSE(files_.IsOpen(2));
  EXPECT_EQ(Bytes("LIST"), Text(100, 'x'));
  EXPECT_THROW(files_.WriteLine(2, "more"), RunTimeError);

  // A write that takes no byte and gives no reason is a failure, not one
  // to try again: a file that never takes one would hold the run forever.
  files_.OpenTextFile(2, Name("LIST"));
  files_.WriteLine(2, "one");
  fs_.ShortWriteNth(FsCall::kWrite, 1, 0);
  try {
    files_.CloseFile(2);
    ADD_FAILURE() << "a write that took nothing was tried again";
  } catch (const RunTimeError& error) {
    EXPECT_NE(std::string(error.what()).find("nothing was written"), std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(files_.IsOpen(2));
}

TEST_F(FileTableTest, CloseAllClosesEveryFileWhenOneFails) {
  Put("CAT", "");
  files_.OpenRecordFile(1, Name("CAT"), 80);
  files_.OpenTextFile(2, Name("LIST"));
  files_.WriteLine(2, "line");
  // Whichever file is closed first gets the failure. The other must still be closed, and the
  // pending line must still reach the disk.
  fs_.FailNth(FsCall::kClose, 1, EIO);
  EXPECT_THROW(files_.CloseAll(), RunTimeError);
  EXPECT_FALSE(files_.IsOpen(1));
  EXPECT_FALSE(files_.IsOpen(2));
  EXPECT_EQ(Bytes("LIST"), "line\r\n");
  files_.CloseAll();
}

TEST_F(FileTableTest, TheDestructorWritesOutPendingOutput) {
  {
    // A table of its own in an inner block, so that its destructor has run before the file is read
    // back. No CloseFile or Sync is called, so the line can reach the disk only through the
    // destructor.
    FileTable table(fs_);
    table.OpenTextFile(7, Name("LIST"));
    table.WriteLine(7, "last");
  }
  EXPECT_EQ(Bytes("LIST"), "last\r\n");
}

}  // namespace
}  // namespace quiv
