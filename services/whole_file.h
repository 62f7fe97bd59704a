// Whole-file transfers through a descriptor: comparing an open file with a
// block of bytes, and writing a block of bytes at an offset in full. Both
// retry short transfers and raise a RunTimeError about the file `what`, for a
// failed one. (A whole file is read into memory by FileSnapshot.)
#ifndef QUIVSORT_SERVICES_WHOLE_FILE_H_
#define QUIVSORT_SERVICES_WHOLE_FILE_H_

#include <string>
#include <string_view>

#include "services/file_system.h"

namespace quiv {

// Whether the open file `fd` holds exactly `bytes`, from offset 0 to its
// end, compared a block at a time. Raises for a read that fails.
bool FileHolds(FileSystem& file_system, int fd, std::string_view bytes, const std::string& what);

// Writes all of `bytes` to `fd` from `offset` on, with positioned writes.
// Raises for a write that fails or transfers nothing.
void WriteWholeAt(FileSystem& file_system, int fd, std::string_view bytes, FileOffset offset,
                  const std::string& what);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_WHOLE_FILE_H_
