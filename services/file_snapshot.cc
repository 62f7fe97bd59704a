#include "services/file_snapshot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "services/fresh_pages.h"
#include "services/run_time_error.h"

namespace quiv {

namespace {

// Read beyond the size a file reports, so that one read sees its end (or
// that it grew).
constexpr std::size_t kSlack = 1 << 16;

}  // namespace

FileSnapshot::FileSnapshot(FileSystem& file_system, int fd, const std::string& what,
                           std::size_t limit) {
  FileInfo info;
  if (file_system.Examine(fd, &info) != 0) FailWithErrno(what, "cannot examine it");
  const std::size_t reported = static_cast<std::size_t>(info.size > 0 ? info.size : 0);
  Reserve(std::min(limit, reported + kSlack));
  // The bytes the file reports are about to be read in.
  PrepareToFill(data_.get(), std::min(capacity_, reported));
  while (size_ < limit) {
    if (size_ == capacity_) Reserve(std::min(limit, capacity_ * 2));
    const std::size_t room = capacity_ - size_;
    const std::ptrdiff_t got =
        file_system.ReadAt(fd, data_.get() + size_, room, static_cast<FileOffset>(size_));
    if (got < 0) FailWithErrno(what, "cannot read it");
    if (got == 0) break;
    size_ += static_cast<std::size_t>(got);
    // A regular file reads short only at its end: one read sees it all.
    if (static_cast<std::size_t>(got) < room && info.kind == FileKind::kRegular) break;
  }
}

void FileSnapshot::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  // Left uninitialised: every byte up to size_ is read before it is used.
  std::unique_ptr<char[]> fresh(new char[capacity]);
  if (size_ > 0) std::memcpy(fresh.get(), data_.get(), size_);
  data_ = std::move(fresh);
  capacity_ = capacity;
}

}  // namespace quiv
