// UTF-8 and UTF-16, both ways, for the Windows forms of the host services:
// the program's texts for the host (names, arguments) are UTF-8, and the
// wide calls take and give UTF-16.
#ifndef QUIVSORT_SERVICES_WIDE_TEXT_WINDOWS_H_
#define QUIVSORT_SERVICES_WIDE_TEXT_WINDOWS_H_

#include <string>

namespace quiv {

// `text` (UTF-8) as UTF-16 in `wide`; false when `text` is not UTF-8.
bool ToWide(const std::string& text, std::wstring& wide);

// UTF-16 `wide` (ending in a zero) as UTF-8; unpaired surrogates become
// U+FFFD.
std::string ToUtf8(const wchar_t* wide);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_WIDE_TEXT_WINDOWS_H_
