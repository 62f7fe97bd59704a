#include "services/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace quiv {
namespace {

// The program reads back what it wrote to its own new files (the backup's
// checks, the rewrite's records); those reads leave the access time alone.
TEST(ReplacementFileTest, ReadsThroughTheNewFileKeepItsAccessTime) {
  char pattern[] = "/tmp/quiv-replacement-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  PosixFileSystem posix;
  {
    ReplacementFile file(posix, dir + "/target", ReplacementOptions{});
    ASSERT_EQ(::pwrite(file.fd(), "bytes", 5, 0), 5);
    // An access time well before the change, which a read would otherwise
    // bring up to date.
    const struct timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::futimens(file.fd(), times), 0);
    const int copy = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
    char bytes[5];
    EXPECT_EQ(::pread(file.fd(), bytes, 5, 0), 5);
    EXPECT_EQ(::pread(copy, bytes, 5, 0), 5);
    ::close(copy);
    struct stat info;
    ASSERT_EQ(::fstat(file.fd(), &info), 0);
    EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quiv
