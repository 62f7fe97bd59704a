#include "services/text.h"

#include "services/run_time_error.h"

namespace quiv {

// Placeholder bodies; the text operations are being written.
void CheckTextLength(std::size_t length) {
  if (length > kMaxTextLength) Fail("text longer than 32767 bytes");
}
std::int16_t TextLength(const Text& text) { return static_cast<std::int16_t>(text.size()); }
Text Join(const Text&, const Text&) { Fail("not yet built"); }
bool TextEqual(const Text& a, const Text& b) { return a == b; }
Text OneCharacter(std::int16_t) { Fail("not yet built"); }
Text LeftPart(const Text&, std::int16_t) { Fail("not yet built"); }
Text MiddlePart(const Text&, std::int16_t, std::int16_t) { Fail("not yet built"); }
void ReplaceInPlace(Text&, std::int16_t, std::int16_t, const Text&) { Fail("not yet built"); }
std::int16_t Find(const Text&, const Text&) { Fail("not yet built"); }
Text TrimLeadingBlanks(const Text&) { Fail("not yet built"); }
Text TrimTrailingBlanks(const Text&) { Fail("not yet built"); }
Text BlankRun(std::int16_t) { Fail("not yet built"); }
void FixedFieldCopy(const Text&, std::span<std::uint8_t>) { Fail("not yet built"); }

}  // namespace quiv
