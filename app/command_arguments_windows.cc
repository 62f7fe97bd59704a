// On Windows the arguments come from the wide command line, split by the
// system's own rules, so that a name outside the console's code page
// arrives as typed; main()'s own arguments, in that code page, are not used.
#include <windows.h>
// After windows.h, whose types it takes.
#include <shellapi.h>

#include "app/command_arguments.h"
#include "services/wide_text_windows.h"

namespace quiv {

std::vector<std::string> CommandArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  try {
    for (int i = 1; i < count; ++i) arguments.push_back(ToUtf8(wide[i]));
  } catch (...) {
    LocalFree(wide);
    throw;
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace quiv
