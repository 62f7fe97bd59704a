// The command interpreter: the program's own stand-in for the one command it
// ever runs, "copy A B". No shell and no outside program is started; the copy
// is done byte for byte through the FileSystem, with each name taken whole
// (a name may hold blanks) and resolved as every file name of the program is.
// The limit of 124 characters on a command text stays. The target is written
// as a new file that takes the target's name only once complete and on disk
// (a replacement file): whatever stood at the name before is never opened or
// written through, and a failed copy leaves it as it was. The copy prints one
// line of its own at the cursor, in the colour in effect, when it succeeds.
#ifndef QUIVSORT_SERVICES_COMMAND_INTERPRETER_H_
#define QUIVSORT_SERVICES_COMMAND_INTERPRETER_H_

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "services/file_system.h"
#include "services/replacement_file.h"
#include "services/text.h"

namespace quiv {

inline constexpr std::size_t kMaxCommandLength = 124;

// The line a successful copy prints, ending it.
inline constexpr const char* kCopiedLine = "        1 file(s) copied";

// Raises a RunTimeError when `command` is longer than 124 characters.
void CheckCommandLength(const Text& command);

// Carries out "copy " + source + " " + target: after checking that command
// text's length, replaces the target (created when missing) by exactly the
// source file's bytes through a new file flushed to disk, with the source's
// permission bits (never set-user-ID or set-group-ID), and prints "        1
// file(s) copied" ending its line. Raises a RunTimeError, before touching
// any file, for a command text over 124 characters, a name the file system
// cannot take, a missing or unreadable source, and a target that is the
// source itself (same device and inode, whatever the spelling); and for any
// failed read, write, flush or rename, or a target that cannot be replaced
// (a directory, another user's file in a sticky directory): then the target
// is as it was and nothing is printed.
void RunCopyCommand(Console& console, FileSystem& file_system, const Text& source,
                    const Text& target);

// The same copy for a caller that has read the source itself: `source_bytes`
// are the source file's bytes and `mode` its permission bits. Writes them to
// a new file beside the target (as resolved) and starts writing it to disk,
// but leaves the new file unflushed and uncommitted, for the caller to check,
// Sync and Commit (which renames it over the target); the caller prints the
// copied line.
// Raises as RunCopyCommand does; an uncommitted result removes its file when
// it goes.
std::unique_ptr<ReplacementFile> CopyToNewFile(FileSystem& file_system, const Text& source,
                                               std::string_view source_bytes, mode_t mode,
                                               const Text& target);

// Runs `command`, which must be a copy of the form "copy A B" (the word
// copy in any letter case; A and B without blanks, single blanks or more
// between the words), as RunCopyCommand(A, B). Raises a RunTimeError for a
// command over 124 characters and for any other command, which there is no
// interpreter to run.
void RunCommand(Console& console, FileSystem& file_system, const Text& command);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_COMMAND_INTERPRETER_H_
