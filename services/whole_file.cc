#include "services/whole_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "services/run_time_error.h"

namespace quiv {

namespace {

constexpr std::size_t kSmallestRead = 1 << 16;

}  // namespace

std::string ReadWholeFile(FileSystem& file_system, int fd, const std::string& what) {
  struct stat info;
  if (file_system.Fstat(fd, &info) != 0) Fail("cannot examine " + what + ": " + std::strerror(errno));
  // One read more than the size says, to see the end (or growth) at once.
  std::string bytes(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + kSmallestRead, '\0');
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got =
        file_system.Pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0) Fail("cannot read " + what + ": " + std::strerror(errno));
    if (got == 0) break;
    const bool short_read = static_cast<std::size_t>(got) < bytes.size() - done;
    done += static_cast<std::size_t>(got);
    // A regular file reads short only at its end: one read sees it all.
    if (short_read && S_ISREG(info.st_mode)) break;
  }
  bytes.resize(done);
  return bytes;
}

bool FileHolds(FileSystem& file_system, int fd, std::string_view bytes, const std::string& what) {
  // One block more than `bytes` asks for, so that a longer file is seen.
  std::string block(kSmallestRead, '\0');
  std::size_t done = 0;
  for (;;) {
    const ssize_t got = file_system.Pread(fd, block.data(), block.size(), static_cast<off_t>(done));
    if (got < 0) Fail("cannot read " + what + ": " + std::strerror(errno));
    const auto have = static_cast<std::size_t>(got);
    if (have > bytes.size() - done) return false;
    if (std::memcmp(block.data(), bytes.data() + done, have) != 0) return false;
    done += have;
    if (have == 0 || (have < block.size() && done == bytes.size())) return done == bytes.size();
  }
}

void WriteWholeAt(FileSystem& file_system, int fd, std::string_view bytes, off_t offset,
                  const std::string& what) {
  while (!bytes.empty()) {
    const ssize_t put = file_system.Pwrite(fd, bytes.data(), bytes.size(), offset);
    if (put < 0) Fail("cannot write " + what + ": " + std::strerror(errno));
    if (put == 0) Fail("cannot write " + what + ": nothing written");
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += put;
  }
}

}  // namespace quiv
