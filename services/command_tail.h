// The command tail: the program's arguments as one code page 437 text, the
// way the catalogue program hands a DOS command line over, and the
// catalogue file's name that they give.
#ifndef QUIVSORT_SERVICES_COMMAND_TAIL_H_
#define QUIVSORT_SERVICES_COMMAND_TAIL_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "services/file_system.h"
#include "services/text.h"

namespace quiv {

// The mode marker that asks for the listing: B0h, "-", B0h, anywhere in the
// tail.
inline const Text kModeMarker = "\xB0-\xB0";

// The tail formed from `arguments` (host bytes, without the program's name):
// the first argument, padded with blanks to 11 characters when more follow,
// each further one after one blank; decoded from UTF-8 into code page 437
// ("?" for what the code page lacks or what is not valid UTF-8), except
// that the marker's own bytes B0h 2Dh B0h, as a caller writing the code page
// gives them, are the marker; leading blanks removed; a-z upper-cased. No
// arguments give the empty text. A tail longer than the longest text is cut
// to 32767 bytes.
Text CommandTail(const std::vector<std::string>& arguments);

// Whether `argument` is the mode marker alone, typed as U+2591 "-" U+2591
// or given as the bytes B0h 2Dh B0h.
bool IsModeMarkerArgument(const std::string& argument);

// What the program's arguments say: the tail, and the name of the catalogue
// file in it.
struct CommandLine {
  // CommandTail(arguments): searched for the marker.
  Text tail;
  // Whether the catalogue's name is a whole name, the host's way: a first
  // argument that holds neither a blank nor the mode marker; one that holds
  // a blank but not the marker, when it names a file or follows "--".
  // Otherwise the first argument is a DOS command line in one argument,
  // and the name is the tail's first 11 characters.
  bool whole_name = false;
  // The catalogue's name as host bytes, what causes call it. A whole name
  // is the first argument exactly as typed (without surrounding blanks),
  // whatever its length and bytes; a DOS name is `shown_name` in UTF-8.
  // Empty for no arguments.
  std::string catalogue_name;
  // The name as the screen shows it, in code page 437 and upper-cased as the
  // tail is; the tail starts with it when it is a whole name. For a DOS name
  // this is the name itself, which the file system gets by the code page's
  // rules (a "?" or "*" in it is a wildcard).
  Text shown_name;
  // After a whole name, the position in the arguments of the first later
  // argument that is not the mode marker, which makes the command line one
  // to refuse.
  std::optional<std::size_t> stray_argument;
};

// The command line that `arguments` (host bytes, without the program's name
// and the options) form; `options_ended` tells that they followed "--".
// Looks a first argument with a blank up through `file_system`
// (TypedNameMayNameAFile). Raises nothing.
CommandLine ReadCommandLine(FileSystem& file_system, const std::vector<std::string>& arguments,
                            bool options_ended);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_COMMAND_TAIL_H_
