// On Windows the arguments come from the wide command line, split by the
// system's own rules, so that a name outside the console's code page
// arrives as typed; main()'s own arguments, in that code page, are not used.
#include <windows.h>
// After windows.h, whose types it takes.
#include <shellapi.h>

#include "app/command_arguments.h"

namespace quiv {

namespace {

// UTF-16 `wide` (ending in a zero) as UTF-8; unpaired surrogates become
// U+FFFD.
std::string ToUtf8(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return std::string();
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length - 1));
  return text;
}

}  // namespace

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
