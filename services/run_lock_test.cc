#include "services/run_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "services/run_time_error.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

// Two runs are held off from each other when they share the catalogue (even
// from two directories, each with a volmark.bak of its own) or the current
// directory (even for two catalogues, as they share its volmark.bak); runs
// that share neither go on side by side.
TEST(RunLockTest, ASecondRunOnTheSameCatalogueOrDirectoryIsHeldOff) {
  struct Case {
    const char* what;
    const char* second_directory;
    const char* second_catalogue;
    bool held_off;
  };
  const Case cases[] = {
      {"the same catalogue from another directory", "b", "a/cat", true},
      {"another catalogue in the same directory", "a", "b/cat", true},
      {"another catalogue from another directory", "b", "b/cat", false},
  };
  // The test moves between directories; it ends where it began.
  struct BackHome {
    std::filesystem::path home = std::filesystem::current_path();
    ~BackHome() { std::filesystem::current_path(home); }
  } back_home;
  HostFileSystem host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir;
    for (const char* sub : {"a", "b"}) {
      std::filesystem::create_directory(dir / sub);
      testing::WriteFile(dir / sub + "/cat", "catalogue");
    }
    // Takes the lock from `directory` on `catalogue`, through a descriptor
    // of its own as each run has.
    const auto lock = [&](const std::string& directory, const std::string& catalogue) {
      std::filesystem::current_path(dir / directory);
      struct Opened {
        FileSystem& files;
        int fd;
        ~Opened() { files.Close(fd); }
      } opened{host, host.Open(dir / catalogue, {})};
      return std::make_unique<RunLock>(host, opened.fd, dir / catalogue);
    };
    const std::unique_ptr<RunLock> first = lock("a", "a/cat");
    if (c.held_off) {
      EXPECT_THROW(lock(c.second_directory, c.second_catalogue), RunTimeError);
    } else {
      EXPECT_NO_THROW(lock(c.second_directory, c.second_catalogue));
    }
    std::filesystem::current_path(back_home.home);
  }
}

// A run that waited for the lock while another one put a new catalogue in
// place of the file it opened sorts nothing, and says why.
TEST(RunLockTest, ACatalogueReplacedBeforeTheLockIsRefused) {
  struct BackHome {
    std::filesystem::path home = std::filesystem::current_path();
    ~BackHome() { std::filesystem::current_path(home); }
  } back_home;
  testing::ScratchDir dir;
  std::filesystem::current_path(dir.path());
  testing::WriteFile(dir / "cat", "the catalogue opened");
  HostFileSystem host;
  struct Opened {
    FileSystem& files;
    int fd;
    ~Opened() { files.Close(fd); }
  } opened{host, host.Open(dir / "cat", {})};
  testing::WriteFile(dir / "new", "the catalogue another run put in place");
  ASSERT_EQ(host.Rename(dir / "new", dir / "cat"), 0);
  try {
    RunLock lock(host, opened.fd, dir / "cat");
    ADD_FAILURE() << "the lock was taken on a file that no longer has the name";
  } catch (const RunTimeError& error) {
    EXPECT_NE(std::string(error.what()).find("another run replaced it meanwhile"),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace quiv
