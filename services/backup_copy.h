// The backup copy: the program's own stand-in for the one command the sort
// has a copy made with, "copy NAME volmark.bak". No shell and no outside
// program is started; the bytes the caller has read are written through the
// FileSystem to a new file beside the target (a replacement file), which
// takes the target's name only once complete and on disk: whatever stood at
// the name before (a file, a symbolic link, a FIFO) is never opened or
// written through, and a failed copy leaves it as it was.
#ifndef QUIVSORT_SERVICES_BACKUP_COPY_H_
#define QUIVSORT_SERVICES_BACKUP_COPY_H_

#include <sys/types.h>

#include <memory>
#include <string_view>

#include "services/file_system.h"
#include "services/replacement_file.h"
#include "services/text.h"

namespace quiv {

// The line a successful copy prints, ending it.
inline constexpr const char* kCopiedLine = "        1 file(s) copied";

// The copy of a file whose bytes the caller has read: `source_bytes` are
// its bytes and `mode` its permission bits. Writes them to a new file beside
// `target` (resolved as every file name of the program; a link at the
// target is replaced, never followed) with the permission bits of `mode`
// (never set-user-ID, set-group-ID or sticky), and starts writing it to
// disk, but leaves it unflushed and without the target's name, for the
// caller to Sync, check and put in its place; the caller prints the copied
// line. Raises a RunTimeError, before any file is made, when the
// target is a name the file system cannot take; and when the new file
// cannot be made or written (then nothing is left behind). A result that
// never took the name removes its file when it goes.
std::unique_ptr<ReplacementFile> CopyToNewFile(FileSystem& file_system,
                                               std::string_view source_bytes, mode_t mode,
                                               const Text& target);

// Removes what killed runs' copies to `target` left behind (see
// RemoveLeftoverReplacements): beside the name itself, as a copy never
// follows a link at it. Raises a RunTimeError when `target` cannot be
// resolved (ResolveHostPath); a leftover that cannot be examined or removed
// is passed over.
void RemoveLeftoverCopies(FileSystem& file_system, const Text& target);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_BACKUP_COPY_H_
