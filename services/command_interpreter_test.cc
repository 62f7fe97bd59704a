/*
 * Runs the copy command on real files in a temporary directory that each test gets afresh, with a
 * console on a scripted backend whose screen is read back for the report. The fixture's helpers
 * lay out files and read them again afterwards. Most tests use the POSIX file system directly,
 * while the failure test wraps it in one that makes a chosen call fail. Besides the target's
 * bytes, the tests check what must not happen: a changed source, a leftover file or a report after
 * a failure.
 */
#include "services/command_interpreter.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/console.h"
#include "console/screen_text.h"
#include "tests/support/scripted_backend.h"
#include "tests/support/faulty_file_system.h"
#include "services/run_time_error.h"

namespace quiv {
namespace {

class CopyCommandTest : public ::testing::Test {
 protected:
  CopyCommandTest() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/quivcopyXXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  ~CopyCommandTest() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  // Bytes of every value, over several copy blocks.
  static std::string Sample(std::size_t size) {
    std::string bytes(size, '\0');
    // The factor 7 is odd, so each run of 256 bytes holds every value once. Adding i / 256 shifts
    // each run by one (byte 0 is 0, byte 256 is 1), so a block that is lost, repeated or out of
    // place shows in the comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
  }

  std::string dir_;
  PosixFileSystem posix_;
  ScriptedBackend backend_;
  // The console is built from backend_, which must therefore stay declared above it: members are
  // initialised in the order of declaration.
  Console console_{backend_, backend_};
};

TEST_F(CopyCommandTest, CopiesByteForByteOverALongerFile) {
  const std::string source = Sample(200000);
  WriteFile("MY CAT.DAT", source);
  // The old target is longer than the source, so any of its bytes surviving past 200000 would fail
  // the comparison.
  WriteFile("volmark.bak", Sample(300000) + "tail");
  console_.SetColour(14);
  console_.Print(std::string(60, '-'));
  // The source is asked for in lower case though it was written in upper case, and with a blank in
  // its name, so this also covers how names are resolved.
  RunCopyCommand(console_, posix_, Path("my cat.dat"), Path("volmark.bak"));
  EXPECT_EQ(ReadFile("volmark.bak"), source);
  EXPECT_EQ(ReadFile("MY CAT.DAT"), source);
  // The report is one item: it does not fit after column 60 and so starts
  // the next row.
  EXPECT_EQ(RowTrimmed(console_.screen(), 1), std::string(60, '-'));
  EXPECT_EQ(RowTrimmed(console_.screen(), 2), "        1 file(s) copied");
  // The report is 24 characters long, 8 blanks and 16 more, so column 24 holds its last letter.
  EXPECT_EQ(console_.screen().At(2, 24).foreground, 14);
  EXPECT_EQ(console_.screen().row(), 3);
  EXPECT_EQ(console_.screen().column(), 1);
}

TEST_F(CopyCommandTest, CreatesAMissingTargetAndCopiesAnEmptySource) {
  WriteFile("EMPTY.DAT", "");
  RunCopyCommand(console_, posix_, Path("EMPTY.DAT"), Path("volmark.bak"));
  // Checked apart from the contents, because ReadFile gives an empty string for a missing file as
  // well.
  EXPECT_TRUE(Exists("volmark.bak"));
  EXPECT_EQ(ReadFile("volmark.bak"), "");
}

TEST_F(CopyCommandTest, CommandTextIsLimitedTo124Characters) {
  WriteFile("t", "old");
  // "copy " + source + " " + target: 5 + source + 1 + target characters.
  const std::string target = Path("t");
  // The directory name has 19 characters and the target 21, so fixed is 5 + 20 + 1 + 21 = 47. The
  // source names then get 77 and 78 characters, for command texts of exactly 124 and 125.
  const std::size_t fixed = 5 + (dir_.size() + 1) + 1 + target.size();
  const std::string name124(124 - fixed, 's');
  const std::string name125(125 - fixed, 's');
  WriteFile(name124, "new");
  WriteFile(name125, "newer");

  // Both sources exist, so only the length can be the reason for this refusal.
  EXPECT_THROW(RunCopyCommand(console_, posix_, Path(name125), target), RunTimeError);
  EXPECT_EQ(ReadFile("t"), "old");
  EXPECT_EQ(RowTrimmed(console_.screen(), 1), "");

  RunCopyCommand(console_, posix_, Path(name124), target);
  EXPECT_EQ(ReadFile("t"), "new");

  // The same 125 characters as one text, which RunCommand measures before it splits the words.
  EXPECT_THROW(RunCommand(console_, posix_, "copy " + Path(name125) + " " + target), RunTimeError);
  EXPECT_EQ(ReadFile("t"), "new");
}

TEST_F(CopyCommandTest, MissingSourceRaisesAndLeavesTheTarget) {
  WriteFile("volmark.bak", "keep");
  EXPECT_THROW(RunCopyCommand(console_, posix_, Path("NONE.DAT"), Path("volmark.bak")), RunTimeError);
  EXPECT_EQ(ReadFile("volmark.bak"), "keep");
  EXPECT_EQ(RowTrimmed(console_.screen(), 1), "");
}

TEST_F(CopyCommandTest, CopyOntoItselfRaisesAndLosesNothing) {
  WriteFile("cat.dat", "precious");
  // A hard link gives one file two unrelated names, so comparing paths could not tell that source
  // and target are the same.
  ASSERT_EQ(::link(Path("cat.dat").c_str(), Path("other").c_str()), 0);
  EXPECT_THROW(RunCopyCommand(console_, posix_, Path("CAT.DAT"), Path("cat.dat")), RunTimeError);
  EXPECT_THROW(RunCopyCommand(console_, posix_, Path("cat.dat"), Path("other")), RunTimeError);
  EXPECT_EQ(ReadFile("cat.dat"), "precious");
}

TEST_F(CopyCommandTest, AFailedCopyLeavesTheEarlierTargetAndNoNewFile) {
  WriteFile("cat.dat", Sample(100000));
  WriteFile("volmark.bak", "the earlier backup");
  struct Case {
    FsCall call;
    int nth;
  };
  // The faults are spread over reading, writing, flushing, opening, setting the mode, renaming and
  // closing. Open and close fail at their second call because RunCopyCommand opens and closes the
  // source before it makes the new file.
  for (const Case& c : {Case{FsCall::kPread, 1}, Case{FsCall::kPwrite, 1}, Case{FsCall::kFsync, 1},
                        Case{FsCall::kOpen, 2}, Case{FsCall::kFchmod, 1}, Case{FsCall::kRename, 1},
                        Case{FsCall::kClose, 2}}) {
    // Made anew for each case, so that the call counts start from zero.
    FaultyFileSystem faulty(posix_);
    faulty.FailNth(c.call, c.nth, EIO);
    EXPECT_THROW(RunCopyCommand(console_, faulty, Path("cat.dat"), Path("volmark.bak")), RunTimeError)
        << static_cast<int>(c.call) << " " << c.nth;
    EXPECT_EQ(ReadFile("volmark.bak"), "the earlier backup");
    // The two entries are cat.dat and volmark.bak; a third would be a new file left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2) << "no new file left";
    // A failed open is counted but yields no descriptor to close, so it is taken off before the
    // two counts are compared.
    const int opened = faulty.Count(FsCall::kOpen) - (c.call == FsCall::kOpen ? 1 : 0);
    EXPECT_EQ(opened, faulty.Count(FsCall::kClose)) << "every descriptor closed";
  }
  EXPECT_EQ(RowTrimmed(console_.screen(), 1), "");
  // A write that takes only part of a block is carried on, not lost.
  FaultyFileSystem faulty(posix_);
  // The first write takes only 10 bytes, so the rest has to be written from offset 10 on for the
  // contents to match.
  faulty.ShortWriteNth(FsCall::kPwrite, 1, 10);
  RunCopyCommand(console_, faulty, Path("cat.dat"), Path("volmark.bak"));
  EXPECT_EQ(ReadFile("volmark.bak"), Sample(100000));
  EXPECT_EQ(RowTrimmed(console_.screen(), 1), "        1 file(s) copied");
  // With the report on row 1 and nothing on row 2, the failed copies before it cannot have printed
  // anything.
  EXPECT_EQ(RowTrimmed(console_.screen(), 2), "");
}

TEST_F(CopyCommandTest, ALinkFifoOrForeignNameAtTheTargetIsReplacedNotWrittenThrough) {
  WriteFile("cat.dat", "catalogue bytes");
  ::chmod(Path("cat.dat").c_str(), 0640);
  WriteFile("elsewhere", "not to be touched");
  ASSERT_EQ(::symlink(Path("elsewhere").c_str(), Path("link.bak").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("fifo.bak").c_str(), 0600), 0);
  for (const char* target : {"link.bak", "fifo.bak", "dangling.bak"}) {
    if (std::string(target) == "dangling.bak") {
      ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path(target).c_str()), 0);
    }
    RunCopyCommand(console_, posix_, Path("cat.dat"), Path(target));
    struct stat info;
    // lstat looks at the name itself; stat would follow a link that was still there and report the
    // regular file behind it.
    ASSERT_EQ(::lstat(Path(target).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << target;
    // The mask 07777 takes in the set-ID and sticky bits, so this also shows that none of them is
    // set.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << target;
    EXPECT_EQ(ReadFile(target), "catalogue bytes") << target;
  }
  // Writing through link.bak would have changed this file, and writing through dangling.bak would
  // have created "nowhere".
  EXPECT_EQ(ReadFile("elsewhere"), "not to be touched");
  EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));
  // A directory cannot be replaced: an error, and nothing is left behind.
  std::filesystem::create_directory(Path("dir.bak"));
  EXPECT_THROW(RunCopyCommand(console_, posix_, Path("cat.dat"), Path("dir.bak")), RunTimeError);
  EXPECT_TRUE(std::filesystem::is_empty(Path("dir.bak")));
  // The six are cat.dat, elsewhere, the three replaced targets and dir.bak.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 6);
}

TEST_F(CopyCommandTest, RunCommandCarriesOutOnlyCopy) {
  WriteFile("a", "bytes");
  // Upper case and runs of two and three blanks must still come out as the word copy and two
  // names.
  RunCommand(console_, posix_, "COPY  " + Path("a") + "   " + Path("b"));
  EXPECT_EQ(ReadFile("b"), "bytes");
  // This text and the next hold two words each, so the count of words already turns them away, and
  // the file named stays.
  EXPECT_THROW(RunCommand(console_, posix_, "del " + Path("a")), RunTimeError);
  EXPECT_THROW(RunCommand(console_, posix_, "copy " + Path("a")), RunTimeError);
  EXPECT_TRUE(Exists("a"));
}

}  // namespace
}  // namespace quiv
