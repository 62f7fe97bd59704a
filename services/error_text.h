// The words of a failure's error number in a cause: the C runtime's text
// for an errno value (strerror), and the program's own for the few errors
// that a host service reports of its own, where the runtime has none that
// tells the user what happened. No errno value is one of the program's own.
#ifndef QUIVSORT_SERVICES_ERROR_TEXT_H_
#define QUIVSORT_SERVICES_ERROR_TEXT_H_

#include <string>

namespace quiv {

// The file is held open by another program that shares it with nobody (on
// a host where a program may hold a file so): it can be neither opened nor
// renamed nor removed until that program lets it go.
inline constexpr int kHeldByAnotherProgram = 0x7151;

// The text of `error`, an errno value or one of the program's own errors.
std::string ErrorText(int error);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_ERROR_TEXT_H_
