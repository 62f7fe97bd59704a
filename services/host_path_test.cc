/*
 * Checks how names resolve to host paths and how paths split into base name and directory, using
 * cases that do not depend on whether the host tells case apart. The resolving tests work in a
 * scratch directory through a file system wrapper that counts calls and can make a chosen one
 * fail.
 */
#include "services/host_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "services/run_time_error.h"
#include "tests/support/faulty_file_system.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

class HostPathTest : public ::testing::Test {
 protected:
  // The parent directory must exist already: ofstream creates none, and a failed open would go
  // unnoticed here.
  void Touch(const std::string& relative) { std::ofstream(dir_ + "/" + relative) << "x"; }
  std::string Resolve(const std::string& relative) {
    return ResolveHostPath(fs_, Text(dir_ + "/" + relative));
  }

  testing::ScratchDir scratch_;
  const std::string& dir_ = scratch_.path();
  HostFileSystem host_;
  FaultyFileSystem fs_{host_};
};

// A name spelt as it stands is itself, a new one in a directory that exists
// or not goes as given, on every host; case is the POSIX tests' own.
TEST_F(HostPathTest, AnExactOrNewNameIsItself) {
  std::filesystem::create_directories(dir_ + "/Data/sub");
  Touch("Data/sub/Cat.dat");
  Touch("volmark.dat");
  for (const char* name :
       {"volmark.dat", "Data/sub/Cat.dat", "Data/sub/NEW.DAT", "NEW.TXT", "NO/SUCH/DIR.TXT"}) {
    EXPECT_EQ(Resolve(name), dir_ + "/" + name) << name;
  }
  // A relative name is resolved in the current directory.
  EXPECT_EQ(ResolveHostPath(fs_, "quiv-no-such-name.x"), "quiv-no-such-name.x");
}

TEST_F(HostPathTest, RefusesImpossibleNamesBeforeAnyFileSystemCall) {
  // The length 3 keeps the 00h byte and the B; without it the text would end at "A", a name that
  // is accepted.
  for (const Text& name : {Text(""), Text("A*.DAT"), Text("VOL?"), Text("A\0B", 3)}) {
    EXPECT_THROW(ResolveHostPath(fs_, name), RunTimeError) << name;
  }
  EXPECT_EQ(fs_.Count(FsCall::kExamineEntry), 0);
  EXPECT_EQ(fs_.Count(FsCall::kListDirectory), 0);
}

TEST_F(HostPathTest, AFailingLookUpRaises) {
  fs_.FailNth(FsCall::kExamineEntry, 1, EIO);
  EXPECT_THROW(Resolve("X"), RunTimeError);
  // No X was created, so its exact look-up gives ENOENT and the directory gets listed; EIO there,
  // unlike EACCES, does not count as a missing name.
  fs_.FailNth(FsCall::kListDirectory, 1, EIO);
  EXPECT_THROW(Resolve("X"), RunTimeError);
}

TEST(HostPathPartsTest, BaseNameAndDirectory) {
  struct Case {
    const char* path;
    const char* base;
    const char* directory;
  };
  // In "/volmark.dat" the only separator belongs to the root, so the directory is "/", not the
  // empty text before it.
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
