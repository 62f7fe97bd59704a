// The command interpreter: the program's own stand-in for the one command it
// ever runs, "copy A B". No shell and no outside program is started; the copy
// is done byte for byte through the FileSystem, with each name taken whole
// (a name may hold blanks) and resolved as every file name of the program is.
// The limit of 124 characters on a command text stays. The copy prints one
// line of its own at the cursor, in the colour in effect, when it succeeds.
#ifndef QUIVSORT_SERVICES_COMMAND_INTERPRETER_H_
#define QUIVSORT_SERVICES_COMMAND_INTERPRETER_H_

#include <cstddef>

#include "console/console.h"
#include "services/file_system.h"
#include "services/text.h"

namespace quiv {

inline constexpr std::size_t kMaxCommandLength = 124;

// The line a successful copy prints, ending it.
inline constexpr const char* kCopiedLine = "        1 file(s) copied";

// Raises a RunTimeError when `command` is longer than 124 characters.
void CheckCommandLength(const Text& command);

// Carries out "copy " + source + " " + target: after checking that command
// text's length, replaces the target file (created when missing) by exactly
// the source file's bytes, flushes it to disk and prints "        1 file(s)
// copied" ending its line. Raises a RunTimeError, before touching any file,
// for a command text over 124 characters, a name the file system cannot
// take, a missing or unreadable source, and a target that is the source
// itself (same device and inode, whatever the spelling); and, where it
// happens, for any failed read, write, flush or close (the target may then
// be left partly written; nothing is printed).
void RunCopyCommand(Console& console, FileSystem& file_system, const Text& source,
                    const Text& target);

// Runs `command`, which must be a copy of the form "copy A B" (the word
// copy in any letter case; A and B without blanks, single blanks or more
// between the words), as RunCopyCommand(A, B). Raises a RunTimeError for a
// command over 124 characters and for any other command, which there is no
// interpreter to run.
void RunCommand(Console& console, FileSystem& file_system, const Text& command);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_COMMAND_INTERPRETER_H_
