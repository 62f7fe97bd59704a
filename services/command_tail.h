// The command tail: the program's arguments as one code page 437 text, the
// way the catalogue program hands a DOS command line over.
#ifndef QUIVSORT_SERVICES_COMMAND_TAIL_H_
#define QUIVSORT_SERVICES_COMMAND_TAIL_H_

#include <string>
#include <vector>

#include "services/text.h"

namespace quiv {

// The tail formed from `arguments` (UTF-8, without the program's name): the
// first argument, padded with blanks to 11 characters when more follow, each
// further one after one blank; decoded from UTF-8 into code page 437 ("?"
// for what the code page lacks or what is not valid UTF-8); leading blanks
// removed; a-z upper-cased. No arguments give the empty text. A tail longer
// than the longest text is cut to 32767 bytes.
Text CommandTail(const std::vector<std::string>& arguments);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_COMMAND_TAIL_H_
