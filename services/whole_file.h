// Whole-file transfers through a descriptor: reading every byte of an open
// file, and writing a block of bytes at an offset in full. Both retry short
// transfers and raise a RunTimeError, naming `what`, for a failed one.
#ifndef QUIVSORT_SERVICES_WHOLE_FILE_H_
#define QUIVSORT_SERVICES_WHOLE_FILE_H_

#include <string>
#include <string_view>

#include "services/file_system.h"

namespace quiv {

// Every byte of the open file `fd`, from offset 0 to its end, read with
// positioned reads (the file's own offset is left alone). Raises for a read
// that fails and for a file too large to hold.
std::string ReadWholeFile(FileSystem& file_system, int fd, const std::string& what);

// Whether the open file `fd` holds exactly `bytes`, from offset 0 to its
// end, compared a block at a time. Raises for a read that fails.
bool FileHolds(FileSystem& file_system, int fd, std::string_view bytes, const std::string& what);

// Writes all of `bytes` to `fd` from `offset` on, with positioned writes.
// Raises for a write that fails or transfers nothing.
void WriteWholeAt(FileSystem& file_system, int fd, std::string_view bytes, off_t offset,
                  const std::string& what);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_WHOLE_FILE_H_
