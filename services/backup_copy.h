// The backup copy: the program's own stand-in for the one command the sort
// has a copy made with, "copy NAME volmark.bak". No shell and no outside
// program is started; the bytes the caller has read are written through the
// FileSystem to a new file beside the target (a replacement file), which
// takes the target's name only once complete and on disk: whatever stood at
// the name before (a file, a symbolic link, a FIFO) is never opened or
// written through, and a failed copy leaves it as it was.
#ifndef QUIVSORT_SERVICES_BACKUP_COPY_H_
#define QUIVSORT_SERVICES_BACKUP_COPY_H_

#include <memory>
#include <string>
#include <string_view>

#include "services/file_system.h"
#include "services/replacement_file.h"

namespace quiv {

// The line a successful copy prints, ending it.
inline constexpr const char* kCopiedLine = "        1 file(s) copied";

// The copy of a file whose bytes the caller has read: `source_bytes` are
// its bytes and `permissions` its permission bits. Writes them to a new file
// beside `target_path` (a host path the caller has resolved; a link there is
// replaced, never followed) with the access bits of `permissions` (never
// sticky), and starts writing it to disk, but
// leaves it unflushed and without the target's name, for the caller to
// Sync, check and put in its place; the caller prints the copied line.
// Raises a RunTimeError when the new file cannot be made or written (then
// nothing is left behind). A result that never took the name removes its
// file when it goes. Its leftovers after a kill lie beside `target_path`
// (RemoveLeftoverReplacements). Causes call the copy `name` (the target
// path when empty).
std::unique_ptr<ReplacementFile> CopyToNewFile(FileSystem& file_system,
                                               std::string_view source_bytes,
                                               Permissions permissions,
                                               const std::string& target_path,
                                               const std::string& name = "");

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_BACKUP_COPY_H_
