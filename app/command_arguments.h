// The arguments the program was started with, after its own name, as the
// host gives them: each one the bytes as typed, in the host's encoding of
// names (on Windows, the wide command line turned into UTF-8).
#ifndef QUIVSORT_APP_COMMAND_ARGUMENTS_H_
#define QUIVSORT_APP_COMMAND_ARGUMENTS_H_

#include <string>
#include <vector>

namespace quiv {

// The arguments after the program's name; `argc` and `argv` are main()'s.
// Raises std::bad_alloc when memory runs out.
std::vector<std::string> CommandArguments(int argc, char** argv);

}  // namespace quiv

#endif  // QUIVSORT_APP_COMMAND_ARGUMENTS_H_
