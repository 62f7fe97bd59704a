// A snapshot of an open file: every byte it held when it was read, kept in
// memory of the snapshot's own, which nothing else writes. The memory is
// fresh from the system: for a large file it is asked for in huge pages
// where the host gives them, so that taking the snapshot costs a few page
// faults instead of one for every 4 KiB.
#ifndef QUIVSORT_SERVICES_FILE_SNAPSHOT_H_
#define QUIVSORT_SERVICES_FILE_SNAPSHOT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "services/file_system.h"

namespace quiv {

class FileSnapshot {
 public:
  // Reads every byte of the open file `fd`, from offset 0 to its end, with
  // positioned reads (the file's own offset is left alone); a regular file
  // that reads short has ended. Raises a RunTimeError about the file `what`
  // when the file cannot be examined or a read fails, and std::bad_alloc
  // when there is no memory for the bytes.
  FileSnapshot(FileSystem& file_system, int fd, const std::string& what);
  ~FileSnapshot();

  FileSnapshot(const FileSnapshot&) = delete;
  FileSnapshot& operator=(const FileSnapshot&) = delete;

  // The bytes read; valid as long as the snapshot.
  std::string_view bytes() const { return {data_, size_}; }

 private:
  // Makes room for `capacity` bytes, keeping the first `size_`.
  void Reserve(std::size_t capacity);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_FILE_SNAPSHOT_H_
