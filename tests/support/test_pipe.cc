// The POSIX form of the tests' pipes: pipe(2), read(2), write(2).
#include "tests/support/test_pipe.h"

#include <unistd.h>

namespace quiv::testing {

// Makes a pipe and keeps both ends; when pipe(2) fails they stay at -1, so ok() is false and the
// destructor closes nothing.
TestPipe::TestPipe() {
  int ends[2];
  if (::pipe(ends) != 0) return;
  read_end_ = ends[0];
  write_end_ = ends[1];
}

TestPipe::~TestPipe() {
  CloseWriteEnd();
  if (read_end_ >= 0) ::close(read_end_);
}

bool TestPipe::Write(const std::string& bytes) {
  return ::write(write_end_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void TestPipe::CloseWriteEnd() {
  if (write_end_ >= 0) ::close(write_end_);
  // Without this reset the destructor would close the same number again after FillAndEnd.
  write_end_ = -1;
}

std::string TestPipe::ReadSome(std::size_t most) {
  std::string bytes(most, '\0');
  const ssize_t got = ::read(read_end_, bytes.data(), most);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

}  // namespace quiv::testing
