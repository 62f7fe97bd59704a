// The command tail: the program's arguments as one code page 437 text, the
// way the catalogue program hands a DOS command line over, and the
// catalogue file's name that they give.
#ifndef QUIVSORT_SERVICES_COMMAND_TAIL_H_
#define QUIVSORT_SERVICES_COMMAND_TAIL_H_

#include <string>
#include <vector>

#include "services/text.h"

namespace quiv {

// The mode marker that asks for the listing: B0h, "-", B0h, anywhere in the
// tail.
inline const Text kModeMarker = "\xB0-\xB0";

// The tail formed from `arguments` (UTF-8, without the program's name): the
// first argument, padded with blanks to 11 characters when more follow, each
// further one after one blank; decoded from UTF-8 into code page 437 ("?"
// for what the code page lacks or what is not valid UTF-8); leading blanks
// removed; a-z upper-cased. No arguments give the empty text. A tail longer
// than the longest text is cut to 32767 bytes.
Text CommandTail(const std::vector<std::string>& arguments);

// What the program's arguments say: the tail, and the name of the catalogue
// file in it.
struct CommandLine {
  // CommandTail(arguments): shown on the screen, searched for the marker.
  Text tail;
  // The catalogue file's name. A first argument that holds neither a blank
  // nor the mode marker is the name whole, in the spelling typed (code page
  // 437), whatever its length and however many directories it names. A
  // first argument with either, the form of a DOS command line in one
  // argument, leaves the name in the tail's first 11 characters, without
  // surrounding blanks and upper-cased as the tail is. Empty for no
  // arguments.
  Text catalogue_name;
};

// The command line that `arguments` (UTF-8, without the program's name and
// the options) form.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_COMMAND_TAIL_H_
