/*
 * Loops over positioned reads and writes until the block is compared or written, as either call
 * may transfer less than asked.
 */
#include "services/whole_file.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "services/run_time_error.h"

namespace quiv {

namespace {

constexpr std::size_t kSmallestRead = 1 << 16;

}  // namespace

bool FileHolds(FileSystem& file_system, int fd, std::string_view bytes, const std::string& what) {
  // One block more than `bytes` asks for, so that a longer file is seen.
  // Left uninitialised: only the bytes read are compared.
  const std::unique_ptr<char[]> block(new char[kSmallestRead]);
  std::size_t done = 0;
  for (;;) {
    const std::ptrdiff_t got =
        file_system.ReadAt(fd, block.get(), kSmallestRead, static_cast<FileOffset>(done));
    if (got < 0) FailWithErrno(what, "cannot read it");
    const auto have = static_cast<std::size_t>(got);
    // done never exceeds bytes.size(), so the subtraction cannot wrap; more bytes than remain
    // means the file is longer.
    if (have > bytes.size() - done) return false;
    if (std::memcmp(block.get(), bytes.data() + done, have) != 0) return false;
    done += have;
    // A short read that completes bytes counts as the end; a full block does not, so a matching
    // 65536-byte file takes a second read that returns 0.
    if (have == 0 || (have < kSmallestRead && done == bytes.size())) return done == bytes.size();
  }
}

void WriteWholeAt(FileSystem& file_system, int fd, std::string_view bytes, FileOffset offset,
                  const std::string& what) {
  while (!bytes.empty()) {
    const std::ptrdiff_t put = file_system.WriteAt(fd, bytes.data(), bytes.size(), offset);
    if (put < 0) FailWithErrno(what, "cannot write to it");
    // A zero sets no errno and would repeat the loop forever, so it fails with its own wording.
    if (put == 0) Fail(what, "cannot write to it: nothing was written");
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += put;
  }
}

}  // namespace quiv
