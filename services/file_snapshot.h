// A snapshot of an open file: every byte it held when it was read (or its
// first bytes up to a limit), kept in memory of the snapshot's own, which
// nothing else writes.
#ifndef QUIVSORT_SERVICES_FILE_SNAPSHOT_H_
#define QUIVSORT_SERVICES_FILE_SNAPSHOT_H_

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "services/file_system.h"

namespace quiv {

class FileSnapshot {
 public:
  // Reads the bytes of the open file `fd` from offset 0 to its end, or to
  // `limit` bytes when it holds more, with positioned reads (the file's own
  // offset is left alone); a regular file that reads short has ended.
  // Raises a RunTimeError about the file `what` when the file cannot be
  // examined or a read fails, and std::bad_alloc when there is no memory
  // for the bytes.
  FileSnapshot(FileSystem& file_system, int fd, const std::string& what,
               std::size_t limit = std::numeric_limits<std::size_t>::max());

  FileSnapshot(const FileSnapshot&) = delete;
  FileSnapshot& operator=(const FileSnapshot&) = delete;

  // The bytes read; valid as long as the snapshot.
  std::string_view bytes() const { return {data_.get(), size_}; }

 private:
  // Makes room for `capacity` bytes, keeping the first `size_`.
  void Reserve(std::size_t capacity);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_FILE_SNAPSHOT_H_
