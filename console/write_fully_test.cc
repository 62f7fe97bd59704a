#include "console/write_fully.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

namespace quiv {
namespace {

// A non-blocking pipe that fills up is waited for, not given up: every byte
// arrives, in order, while the reader drains it slowly.
TEST(WriteFullyTest, FullNonBlockingPipeIsWaitedFor) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  std::string received;
  std::thread reader([&] {
    char buffer[1000];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(got));
      std::this_thread::yield();
    }
  });
  EXPECT_EQ(WriteFully(ends[1], bytes), 0);
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_EQ(received, bytes);
}

TEST(WriteFullyTest, RefusalsAreReportedByTheirCause) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(WriteFully(full, "text"), ENOSPC);
  ::close(full);
  EXPECT_EQ(WriteFully(-1, "text"), EBADF);
  EXPECT_EQ(WriteFully(-1, ""), 0);

  // A pipe whose reader is gone, with SIGPIPE ignored as the program does.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(10);
    ::close(ends[0]);
    ::_exit(WriteFully(ends[1], "text") == EPIPE ? 0 : 11);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace quiv
