// The errno value that stands for a Windows error code, so that the Windows
// forms of the host services report failures as the rest of the program
// knows them (a write error of the screen, a cause's wording). Codes without
// a closer value are EIO.
#ifndef QUIVSORT_SERVICES_SYSTEM_ERRORS_WINDOWS_H_
#define QUIVSORT_SERVICES_SYSTEM_ERRORS_WINDOWS_H_

namespace quiv {

// The errno value for the Windows error `code` (as GetLastError gives it).
int ErrnoOfWindowsError(unsigned long code);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_SYSTEM_ERRORS_WINDOWS_H_
