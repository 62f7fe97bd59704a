/*
 * Converts in two calls, one to learn the length and one to fill a string of that size.
 */
#include "services/wide_text_windows.h"

#include <windows.h>

namespace quiv {

bool ToWide(const std::string& text, std::wstring& wide) {
  wide.clear();
  // The conversion call fails for a size of 0, which would make an empty text look malformed.
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                             length) == length;
}

std::string ToUtf8(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // The length counts the ending zero: "ab" gives 3 and is cut to 2 below, 1 is an empty text and
  // 0 a failure.
  if (length <= 1) return std::string();
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length - 1));
  return text;
}

}  // namespace quiv
