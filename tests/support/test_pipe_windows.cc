// The Windows form of the tests' pipes: the C runtime's _pipe in binary
// mode, _read and _write.
#include <fcntl.h>
#include <io.h>

#include "tests/support/test_pipe.h"

namespace quiv::testing {

namespace {

// The pipe's buffer: room for every test's bytes.
constexpr unsigned kPipeBuffer = 65536;

}  // namespace

TestPipe::TestPipe() {
  int ends[2];
  if (::_pipe(ends, kPipeBuffer, _O_BINARY) != 0) return;
  read_end_ = ends[0];
  write_end_ = ends[1];
}

TestPipe::~TestPipe() {
  CloseWriteEnd();
  if (read_end_ >= 0) ::_close(read_end_);
}

bool TestPipe::Write(const std::string& bytes) {
  return ::_write(write_end_, bytes.data(), static_cast<unsigned>(bytes.size())) ==
         static_cast<int>(bytes.size());
}

void TestPipe::CloseWriteEnd() {
  if (write_end_ >= 0) ::_close(write_end_);
  write_end_ = -1;
}

std::string TestPipe::ReadSome(std::size_t most) {
  std::string bytes(most, '\0');
  const int got = ::_read(read_end_, bytes.data(), static_cast<unsigned>(most));
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

}  // namespace quiv::testing
