#include "services/file_snapshot.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "services/run_time_error.h"

namespace quiv {

namespace {

// Read beyond the size a file reports, so that one read sees its end (or
// that it grew).
constexpr std::size_t kSlack = 1 << 16;
constexpr std::size_t kHugePage = std::size_t{1} << 21;
// From this size on, zeroing a huge page costs less than the faults of the
// small pages it stands for.
constexpr std::size_t kHugeFrom = std::size_t{1} << 18;

std::size_t RoundUp(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

// Fresh zeroed memory of `size` bytes (a multiple of the page size) at an
// address aligned to huge pages when `huge`; nothing when there is none.
char* MapFresh(std::size_t size, bool huge) {
  const std::size_t extra = huge ? kHugePage : 0;
  void* raw =
      ::mmap(nullptr, size + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  char* start = static_cast<char*>(raw);
  if (huge) {
    char* aligned =
        reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
    if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
    const std::size_t tail = extra - static_cast<std::size_t>(aligned - start);
    if (tail > 0) ::munmap(aligned + size, tail);
    start = aligned;
    ::madvise(start, size, MADV_HUGEPAGE);  // a hint: without it, small pages
  }
  return start;
}

}  // namespace

FileSnapshot::FileSnapshot(FileSystem& file_system, int fd, const std::string& what) {
  struct stat info;
  if (file_system.Fstat(fd, &info) != 0) FailWithErrno(what, "cannot examine it");
  std::size_t capacity = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + kSlack;
  Reserve(capacity);
  // A constructor that raises runs no destructor: the memory goes here.
  try {
    for (;;) {
      if (size_ == capacity) Reserve(capacity *= 2);
      const ssize_t got =
          file_system.Pread(fd, data_ + size_, capacity - size_, static_cast<off_t>(size_));
      if (got < 0) FailWithErrno(what, "cannot read it");
      if (got == 0) break;
      const bool short_read = static_cast<std::size_t>(got) < capacity - size_;
      size_ += static_cast<std::size_t>(got);
      // A regular file reads short only at its end: one read sees it all.
      if (short_read && S_ISREG(info.st_mode)) break;
    }
  } catch (...) {
    ::munmap(data_, mapped_);
    throw;
  }
}

FileSnapshot::~FileSnapshot() {
  if (data_ != nullptr) ::munmap(data_, mapped_);
}

void FileSnapshot::Reserve(std::size_t capacity) {
  const bool huge = capacity >= kHugeFrom;
  const std::size_t size = RoundUp(capacity, huge ? kHugePage : 4096);
  if (size <= mapped_) return;
  char* fresh = MapFresh(size, huge);
  if (fresh == nullptr) throw std::bad_alloc();
  if (data_ != nullptr) {
    std::memcpy(fresh, data_, size_);
    ::munmap(data_, mapped_);
  }
  data_ = fresh;
  mapped_ = size;
}

}  // namespace quiv
