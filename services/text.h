// Texts: byte strings of 0 to 32767 bytes read as code page 437 characters,
// positions counted from 1. A blank is the byte 20h and nothing else. Every
// operation returns a new text (replace in place and fixed field copy
// excepted) and raises a RunTimeError where the program's rules call for one.
#ifndef QUIVSORT_SERVICES_TEXT_H_
#define QUIVSORT_SERVICES_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace quiv {

using Text = std::string;

inline constexpr std::size_t kMaxTextLength = 32767;
inline constexpr char kBlank = ' ';

// Raises a RunTimeError when a text of `length` bytes cannot be made.
void CheckTextLength(std::size_t length);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_TEXT_H_
