#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/host_path.h"
#include "services/run_time_error.h"
#include "tests/support/faulty_file_system.h"

namespace quiv {
namespace {

class HostPathPosixTest : public ::testing::Test {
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
  HostFileSystem host_;
  FaultyFileSystem fs_{host_};
};

// The case-blind look-up on a file system that tells case apart: the tests
// of names that differ only in case, and of names no Windows file system
// takes. The scratch directory is under /tmp, so that the look-ups of its
// path can be counted.
// Each component of a name is looked up as a DOS user expects: the exact
// name when it exists, else the one name of its directory that matches it
// ignoring the case of a-z, else the name as given (a new file); bytes from
// 80h up stand for their characters. Two names that match ignoring case, in
// any component, make the name ambiguous. (A name ending in "/" is made a
// directory.)
TEST_F(HostPathPosixTest, EachComponentIsTheExactNameOrTheOneThatMatchesIgnoringCase) {
  struct Case {
    std::vector<std::string> on_disk;
    Text name;
    std::string resolved;  // empty: ambiguous
  };
  const Case cases[] = {
      {{"volmark.dat"}, "VOLMARK.DAT", "volmark.dat"},
      {{"volmark.dat"}, "volmark.dat", "volmark.dat"},
      {{"Data/sub/Cat.dat"}, "DATA/SUB/CAT.DAT", "Data/sub/Cat.dat"},
      {{"Data/sub/Cat.dat"}, "DATA/SUB/NEW.DAT", "Data/sub/NEW.DAT"},
      {{"Data/sub/Cat.dat"}, "DATA//./SUB/", "Data//./sub/"},
      {{"Vol", "VOL"}, "VOL", "VOL"},
      {{"Vol", "VOL"}, "Vol", "Vol"},
      {{}, "NEW.TXT", "NEW.TXT"},
      {{}, "NO/SUCH/DIR.TXT", "NO/SUCH/DIR.TXT"},
      {{"\u00fcber.dat"}, Text("\x81") + "BER.DAT", "\u00fcber.dat"},
      {{}, "\xB0-\xB0", "\u2591-\u2591"},
      {{"Vol", "vOL"}, "VOL", ""},
      {{"Dd/", "dD/"}, "DD/X", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    for (const std::string& file : c.on_disk) {
      if (file.back() == '/') {
        std::filesystem::create_directories(dir_ + "/" + file);
      } else {
        std::filesystem::create_directories(std::filesystem::path(dir_ + "/" + file).parent_path());
        Touch(file);
      }
    }
    if (c.resolved.empty()) {
      EXPECT_THROW(Resolve(c.name), RunTimeError);
    } else {
      EXPECT_EQ(Resolve(c.name), dir_ + "/" + c.resolved);
    }
  }
}

// A typed name goes to the file system byte for byte: wildcards and bytes
// that are not UTF-8 are ordinary, and case is still resolved.
TEST_F(HostPathPosixTest, ATypedNameIsResolvedByteForByte) {
  for (const char* file : {"a*?.dat", "b\xff.dat", "\u20ac.dat", "Mixed Case.dat"}) Touch(file);
  EXPECT_EQ(ResolveTypedPath(fs_, dir_ + "/a*?.dat"), dir_ + "/a*?.dat");
  EXPECT_EQ(ResolveTypedPath(fs_, dir_ + "/B\xff.DAT"), dir_ + "/b\xff.dat");
  EXPECT_EQ(ResolveTypedPath(fs_, dir_ + "/\u20ac.DAT"), dir_ + "/\u20ac.dat");
  EXPECT_EQ(ResolveTypedPath(fs_, dir_ + "/mixed case.DAT"), dir_ + "/Mixed Case.dat");
  EXPECT_THROW(ResolveTypedPath(fs_, ""), RunTimeError);
  EXPECT_THROW(ResolveTypedPath(fs_, std::string("a\0b", 3)), RunTimeError);
}

// Whether a typed name may name a file: false only when it certainly names
// none; a name that cannot be told (ambiguous, a failed look-up) may.
TEST_F(HostPathPosixTest, ATypedNameMayNameAFileUnlessItCertainlyDoesNot) {
  Touch("my cat.dat");
  Touch("Twin");
  Touch("TWIN");
  struct Case {
    std::string relative;
    bool may;
  };
  for (const Case& c :
       {Case{"my cat.dat", true}, Case{"MY CAT.DAT", true}, Case{"my dog.dat", false},
        Case{"no dir/my cat.dat", false}, Case{"my cat.dat/x", false}, Case{"twin", true}}) {
    EXPECT_EQ(TypedNameMayNameAFile(fs_, dir_ + "/" + c.relative), c.may) << c.relative;
  }
  EXPECT_FALSE(TypedNameMayNameAFile(fs_, ""));
  // The look-up of the last of /tmp, the scratch directory and the name.
  fs_.FailNth(FsCall::kExamineEntry, 3, EIO);
  EXPECT_TRUE(TypedNameMayNameAFile(fs_, dir_ + "/my dog.dat"));
}

}  // namespace
}  // namespace quiv
