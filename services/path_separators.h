// How the host spells the parts of a path: which bytes separate a
// directory from what lies in it, and how long the root of an absolute (or,
// on Windows, drive-relative) path is. On POSIX only "/" separates and "/"
// alone is a root; on Windows "/" and "\" both separate, and a drive letter
// with its colon ("C:", "C:\") begins a root too. Pure; one form per host,
// chosen by the build.
#ifndef QUIVSORT_SERVICES_PATH_SEPARATORS_H_
#define QUIVSORT_SERVICES_PATH_SEPARATORS_H_

#include <cstddef>
#include <string_view>

namespace quiv {

// The bytes that separate the parts of a host path ("/" first), as a
// zero-terminated string for find_first_of and its kin.
const char* PathSeparators();

// Whether `byte` separates the parts of a host path.
bool IsPathSeparator(char byte);

// The bytes of `path`'s root, which no part of it names: 1 for a path that
// begins with a separator, on Windows 2 for a drive letter and its colon
// ("C:name", relative to that drive's current directory) and 3 when a
// separator follows ("C:\name"); 0 for a relative path.
std::size_t PathRootLength(std::string_view path);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_PATH_SEPARATORS_H_
