/*
 * Slices, joins, searches and recases byte strings while keeping lengths and positions within what
 * a signed 16-bit number holds. Operations that take a position or count check it before
 * converting it to an unsigned size, where a negative value would turn huge. Positions from
 * callers are 1-based and are lowered by one for the string's own indexing. Results that could
 * outgrow the limit pass CheckTextLength before they are built.
 */
#include "services/text.h"

#include <algorithm>
#include <cstring>

#include "services/run_time_error.h"

namespace quiv {

void CheckTextLength(std::size_t length) {
  if (length > kMaxTextLength) Fail("text longer than 32767 bytes");
}

std::int16_t TextLength(const Text& text) {
  // A text never exceeds 32767 bytes when it was made by these operations;
  // a longer string from elsewhere is reported at the largest length.
  return static_cast<std::int16_t>(std::min(text.size(), kMaxTextLength));
}

Text Join(const Text& left, const Text& right) {
  CheckTextLength(left.size() + right.size());
  Text joined;
  joined.reserve(left.size() + right.size());
  joined.append(left);
  joined.append(right);
  return joined;
}

Text LeftPart(const Text& text, std::int16_t count) {
  if (count < 0) Fail("left part with a negative count");
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(count));
  CheckTextLength(length);
  return text.substr(0, length);
}

Text MiddlePart(const Text& text, std::int16_t start, std::int16_t count) {
  if (start < 1) Fail("middle part from a position below 1");
  if (count < 0) Fail("middle part with a negative count");
  const std::size_t from = static_cast<std::size_t>(start) - 1;
  if (from >= text.size()) return Text();
  // The rest of the text caps the count: "ABCDE" with start 4 and count 10 gives from 3 and length
  // 2, so "DE".
  const std::size_t length = std::min(text.size() - from, static_cast<std::size_t>(count));
  CheckTextLength(length);
  return text.substr(from, length);
}

void ReplaceInPlace(Text& variable, std::int16_t start, std::int16_t count,
                    const Text& replacement) {
  if (start < 1) Fail("replace in place from a position below 1");
  if (count < 0) Fail("replace in place with a negative count");
  const std::size_t from = static_cast<std::size_t>(start) - 1;
  if (from >= variable.size()) Fail("replace in place beyond the end of the text");
  // With "ABCDE", start 4, count 5 and replacement "xyz", k is min(5, 3, 2) = 2 and the result is
  // "ABCxy".
  const std::size_t k =
      std::min({static_cast<std::size_t>(count), replacement.size(), variable.size() - from});
  std::copy_n(replacement.begin(), k, variable.begin() + static_cast<std::ptrdiff_t>(from));
}

std::int16_t Find(const Text& text, const Text& pattern) {
  // An empty pattern would be found at index 0 even in an empty text and give 1, so this case is
  // settled first.
  if (text.empty()) return 0;
  const std::size_t at = text.find(pattern);
  // Index 32766 gives 32767, the largest result that fits; a first match further on is reported as
  // none.
  if (at == Text::npos || at >= kMaxTextLength) return 0;
  return static_cast<std::int16_t>(at + 1);
}

Text TrimLeadingBlanks(const Text& text) {
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == Text::npos) return Text();
  CheckTextLength(text.size() - first);
  return text.substr(first);
}

Text TrimTrailingBlanks(const Text& text) {
  const std::size_t last = text.find_last_not_of(kBlank);
  if (last == Text::npos) return Text();
  CheckTextLength(last + 1);
  return text.substr(0, last + 1);
}

Text BlankRun(std::int16_t count) {
  if (count < 0) Fail("blank run of a negative count");
  return Text(static_cast<std::size_t>(count), kBlank);
}

Text AsciiUpper(Text text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

Text AsciiLower(Text text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

void FixedFieldCopy(std::string_view text, std::span<std::uint8_t> field) {
  const std::size_t copied = std::min(text.size(), field.size());
  // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (copied != 0) std::memcpy(field.data(), text.data(), copied);
  if (copied != field.size()) std::memset(field.data() + copied, kBlank, field.size() - copied);
}

}  // namespace quiv
