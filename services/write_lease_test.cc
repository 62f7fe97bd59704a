#include "services/write_lease.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "services/run_time_error.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/other_program.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// Whether a byte waits in the pipe that `fd` reads, without waiting for one.
bool Readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1;
}

// Another program's open of the leased file, for reading or for writing, and
// a truncation by name: each is seen as a break, and each waits until the
// run's last descriptor of the file is closed. The break's notice does not
// end the test process, as SIGIO would.
TEST(WriteLeaseTest, AnotherProgramsOpenIsSeenAndWaitsUntilTheFileIsLetGo) {
  struct Case {
    const char* what;
    std::function<void(const char* path)> act;
    const char* after;  // the file once the act has gone on
  };
  const Case cases[] = {
      {"opens it for reading", [](const char* path) { ::close(::open(path, O_RDONLY)); },
       "catalogue"},
      {"opens it to append",
       [](const char* path) {
         const int fd = ::open(path, O_WRONLY | O_APPEND);
         (void)!::write(fd, "+more", 5);
         ::close(fd);
       },
       "catalogue+more"},
      {"truncates it by name", [](const char* path) { (void)!::truncate(path, 3); }, "cat"},
  };
  HostFileSystem posix;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("another program ") + c.what);
    ScratchDir dir;
    const std::string path = dir / "volmark.dat";
    WriteFile(path, "catalogue");
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const WriteLease lease(posix, fd);
    ASSERT_TRUE(lease.held());
    EXPECT_FALSE(lease.Broken());

    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    {
      OtherProgram other(
          [&] {
            c.act(path.c_str());
            (void)!::write(done[1], "x", 1);
          },
          {done[1]});
      EXPECT_FALSE(other.EndedOr([&] { return lease.Broken(); })) << "the act was not held off";
      EXPECT_TRUE(lease.Broken());
      EXPECT_FALSE(Readable(done[0])) << "the act went on while the lease was held";
      ::close(fd);
      other.Join();
    }
    EXPECT_TRUE(Readable(done[0]));
    EXPECT_EQ(ReadFile(path), c.after);
    ::close(done[0]);
    ::close(done[1]);
  }
}

// A lease needs the file open in the run alone, through one open file (any
// number of duplicates of it); where none is granted the run goes on without
// one and never asks after it.
TEST(WriteLeaseTest, NoLeaseWhereTheFileIsOpenElsewhereOrLeasesAreRefused) {
  struct Case {
    const char* what;
    bool second_open_file;
    bool refused;  // F_SETLEASE fails, as on a file system without leases
    bool held;
  };
  const Case cases[] = {
      {"a duplicate of the run's descriptor", false, false, true},
      {"another open file of it", true, false, false},
      {"a file system without leases", false, true, false},
  };
  HostFileSystem posix;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "volmark.dat";
    WriteFile(path, "catalogue");
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const int second = c.second_open_file ? ::open(path.c_str(), O_RDONLY) : ::dup(fd);
    FaultyFileSystem faulty(posix);
    if (c.refused) faulty.FailNth(FsCall::kSetLease, 1, EINVAL);
    const WriteLease lease(faulty, fd);
    EXPECT_EQ(lease.held(), c.held);
    EXPECT_FALSE(lease.Broken());
    EXPECT_EQ(faulty.Count(FsCall::kGetLease), c.held ? 1 : 0);
    ::close(second);
    ::close(fd);
  }
}

TEST(WriteLeaseTest, ALeaseThatCannotBeAskedAfterRaises) {
  ScratchDir dir;
  WriteFile(dir / "volmark.dat", "catalogue");
  const int fd = ::open((dir / "volmark.dat").c_str(), O_RDWR | O_CLOEXEC);
  HostFileSystem posix;
  FaultyFileSystem faulty(posix);
  const WriteLease lease(faulty, fd);
  ASSERT_TRUE(lease.held());
  faulty.FailNth(FsCall::kGetLease, 1, EIO);
  EXPECT_THROW(lease.Broken(), RunTimeError);
  ::close(fd);
}

}  // namespace
}  // namespace quiv
