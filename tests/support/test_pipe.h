// Pipes for tests on both hosts: a pipe's two ends as C runtime descriptors,
// bytes written to it and read back, with a POSIX and a Windows form (the
// build picks one), so that tests of the units that read and write
// descriptors need no host call of their own.
#ifndef QUIVSORT_TESTS_SUPPORT_TEST_PIPE_H_
#define QUIVSORT_TESTS_SUPPORT_TEST_PIPE_H_

#include <cstddef>
#include <string>

namespace quiv::testing {

// The two ends of a pipe, in binary mode on every host; they are closed when
// the object goes, unless taken or closed before.
class TestPipe {
 public:
  TestPipe();
  ~TestPipe();
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;

  // Whether the pipe was made.
  bool ok() const { return read_end_ >= 0 && write_end_ >= 0; }
  int read_end() const { return read_end_; }
  int write_end() const { return write_end_; }

  // Writes `bytes` whole (they must fit the pipe's buffer, 4 KiB at least);
  // returns whether all went.
  bool Write(const std::string& bytes);
  // Closes the writing end: a reader then finds the end of the input.
  void CloseWriteEnd();
  // What one read of up to `most` bytes gives: empty at the end or on an
  // error.
  std::string ReadSome(std::size_t most = 4096);

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

// A pipe that holds `bytes` and then ends (its writing end closed): input
// for a reader of descriptors.
inline void FillAndEnd(TestPipe& pipe, const std::string& bytes) {
  pipe.Write(bytes);
  pipe.CloseWriteEnd();
}

}  // namespace quiv::testing

#endif  // QUIVSORT_TESTS_SUPPORT_TEST_PIPE_H_
