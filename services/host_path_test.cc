#include "services/host_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "services/run_time_error.h"
#include "tests/support/faulty_file_system.h"

namespace quiv {
namespace {

class HostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quiv-host-path-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Touch(const std::string& relative) { std::ofstream(dir_ + "/" + relative) << "x"; }
  std::string Resolve(const std::string& relative) {
    return ResolveHostPath(fs_, Text(dir_ + "/" + relative));
  }

  std::string dir_;
  PosixFileSystem posix_;
  FaultyFileSystem fs_{posix_};
};

TEST_F(HostPathTest, FindsAFileIgnoringTheCaseOfLetters) {
  Touch("volmark.dat");
  EXPECT_EQ(Resolve("VOLMARK.DAT"), dir_ + "/volmark.dat");
  EXPECT_EQ(Resolve("volmark.dat"), dir_ + "/volmark.dat");
}

TEST_F(HostPathTest, ResolvesEachDirectoryIgnoringCase) {
  std::filesystem::create_directories(dir_ + "/Data/sub");
  Touch("Data/sub/Cat.dat");
  EXPECT_EQ(Resolve("DATA/SUB/CAT.DAT"), dir_ + "/Data/sub/Cat.dat");
  EXPECT_EQ(Resolve("DATA/SUB/NEW.DAT"), dir_ + "/Data/sub/NEW.DAT");
  EXPECT_EQ(Resolve("DATA//./SUB/"), dir_ + "/Data//./sub/");
}

TEST_F(HostPathTest, TheExactNameWinsOverOtherSpellings) {
  Touch("Vol");
  Touch("VOL");
  EXPECT_EQ(Resolve("VOL"), dir_ + "/VOL");
  EXPECT_EQ(Resolve("Vol"), dir_ + "/Vol");
}

TEST_F(HostPathTest, TwoSpellingsOfOneNameAreAmbiguous) {
  Touch("Vol");
  Touch("vOL");
  EXPECT_THROW(Resolve("VOL"), RunTimeError);
  std::filesystem::create_directories(dir_ + "/Dd");
  std::filesystem::create_directories(dir_ + "/dD");
  EXPECT_THROW(Resolve("DD/X"), RunTimeError);  // in a directory component too
}

TEST_F(HostPathTest, ANewNameStandsAsGiven) {
  EXPECT_EQ(Resolve("NEW.TXT"), dir_ + "/NEW.TXT");
  EXPECT_EQ(Resolve("NO/SUCH/DIR.TXT"), dir_ + "/NO/SUCH/DIR.TXT");
  // A relative name is resolved in the current directory.
  EXPECT_EQ(ResolveHostPath(fs_, "quiv-no-such-name.x"), "quiv-no-such-name.x");
}

TEST_F(HostPathTest, BytesFrom80hUpBecomeTheirCharacters) {
  Touch("\u00fcber.dat");  // on disk in UTF-8, lower case
  EXPECT_EQ(Resolve("\x81"
                    "BER.DAT"),
            dir_ + "/\u00fcber.dat");
  EXPECT_EQ(Resolve("\xB0-\xB0"), dir_ + "/\u2591-\u2591");
}

TEST_F(HostPathTest, RefusesImpossibleNamesBeforeAnyFileSystemCall) {
  for (const Text& name : {Text(""), Text("A*.DAT"), Text("VOL?"), Text("A\0B", 3)}) {
    EXPECT_THROW(ResolveHostPath(fs_, name), RunTimeError) << name;
  }
  EXPECT_EQ(fs_.Count(FsCall::kLstat), 0);
  EXPECT_EQ(fs_.Count(FsCall::kListDirectory), 0);
}

TEST_F(HostPathTest, AFailingLookUpRaises) {
  fs_.FailNth(FsCall::kLstat, 1, EIO);
  EXPECT_THROW(Resolve("X"), RunTimeError);
  fs_.FailNth(FsCall::kListDirectory, 1, EIO);
  EXPECT_THROW(Resolve("X"), RunTimeError);
}

TEST(HostPathPartsTest, BaseNameAndDirectory) {
  struct Case {
    const char* path;
    const char* base;
    const char* directory;
  };
  for (const Case& c :
       {Case{"volmark.dat", "volmark.dat", "."}, Case{"/volmark.dat", "volmark.dat", "/"},
        Case{"data/cat/volmark.dat", "volmark.dat", "data/cat"},
        Case{"/data/volmark.bak", "volmark.bak", "/data"}, Case{"data/", "", "data"},
        Case{"", "", "."}}) {
    EXPECT_EQ(BaseNameOf(c.path), c.base) << c.path;
    EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
  }
}

}  // namespace
}  // namespace quiv
