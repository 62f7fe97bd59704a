/*
 * Checks whole writes on real pipes in a single thread: bytes are written first, then read back
 * through DescriptorBytes. Either pipe end can be closed early, which gives the reader its end of
 * input or the writer a refusal.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "console/piped_keys.h"
#include "console/write_fully.h"

namespace quiv {
namespace {

// A Windows pipe as two descriptors, as standard input and output are when
// they are redirected.
struct Pipe {
  Pipe() {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    EXPECT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, kRoom));
    // Each descriptor takes over its handle, so _close releases both.
    reader = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(read_end), _O_RDONLY);
    writer = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(write_end), 0);
  }
  ~Pipe() {
    CloseReader();
    CloseWriter();
  }
  void CloseReader() {
    if (reader >= 0) ::_close(reader);
    // The -1 keeps the destructor from closing the same descriptor again.
    reader = -1;
  }
  void CloseWriter() {
    if (writer >= 0) ::_close(writer);
    writer = -1;
  }
  // Must hold all that a test writes before it reads (9 bytes here), since a full pipe would block
  // the write.
  static constexpr DWORD kRoom = 1 << 16;
  int reader = -1;
  int writer = -1;
};

TEST(WriteFullyWindowsTest, BytesGoThroughAsTheyAreAndEndWithTheWriter) {
  Pipe pipe;
  // Line ends and a zero byte pass untouched: no text mode on the way.
  const std::string bytes("A\nB\r\n\0\xB0-\xB0", 9);
  ASSERT_EQ(WriteFully(pipe.writer, bytes), 0);
  // Without this close, the loop below would wait for a tenth byte instead of seeing the end.
  pipe.CloseWriter();
  DescriptorBytes input(pipe.reader);
  std::string read;
  std::string cause;
  for (int byte; (byte = input.NextByte(&cause)) >= 0;) read += static_cast<char>(byte);
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(input.NextByte(&cause), ByteSource::kEnded);
  EXPECT_EQ(cause, "");
}

TEST(WriteFullyWindowsTest, APipeWithoutReaderAndANonDescriptorFail) {
  Pipe pipe;
  pipe.CloseReader();
  EXPECT_EQ(WriteFully(pipe.writer, "lost"), EPIPE);
  EXPECT_EQ(WriteFully(-1, "nowhere"), EBADF);
  std::string cause;
  DescriptorBytes nothing(-1);
  EXPECT_EQ(nothing.NextByte(&cause), ByteSource::kFailed);
  EXPECT_NE(cause, "");
}

}  // namespace
}  // namespace quiv
