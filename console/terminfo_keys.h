// The key sequences that the terminal's terminfo description names, taught
// to a key decoder, so that a terminal with forms of its own is understood.
#ifndef QUIVSORT_CONSOLE_TERMINFO_KEYS_H_
#define QUIVSORT_CONSOLE_TERMINFO_KEYS_H_

#include "console/key_decoder.h"

namespace quiv {

// Teaches `decoder` the function, cursor and editing keys that the
// description of the terminal named by TERM gives (terminal size taken from
// `fd`). Returns how many sequences were taught; 0 when TERM is unset or has
// no description. Writes nothing to the terminal and never fails.
int TeachTerminfoKeys(KeyDecoder& decoder, int fd);

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_TERMINFO_KEYS_H_
