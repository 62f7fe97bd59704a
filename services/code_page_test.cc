#include "services/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiv {
namespace {

// Host text into code page 437: every byte that is not part of a valid
// character is one "?", and the byte after a broken character starts anew.
TEST(CodePageTest, Utf8ToCodePageGivesOneQuestionMarkPerBadByte) {
  struct Case {
    std::string utf8;
    Text code_page;
  };
  const std::vector<Case> cases = {
      {"MYCAT.DAT", "MYCAT.DAT"},
      {"\u2591-\u2591", "\xB0-\xB0"},
      {"caf\xc3\xa9", "caf\x82"},
      {"\xe2\x82\xac", "?"},         // the euro sign: not in the code page
      {"\xff", "?"},                 // never valid
      {"\x80", "?"},                 // a stray continuation byte
      {"\xc0\xaf", "??"},            // an overlong form
      {"\xe0\x80\x80", "???"},       // an overlong form
      {"\xed\xa0\x80", "???"},       // a surrogate
      {"\xf4\x90\x80\x80", "????"},  // above 10FFFFh
      {"\xe2\x96X", "??X"},          // cut short by another character
      {"a\xf0\x9f\x98", "a???"},     // cut short by the end
      {"\xf0\x9f\x98\x80", "?"},     // valid, but not in the code page
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCodePage(c.utf8), c.code_page) << testing::PrintToString(c.utf8);
  }
}

// The streaming reader of typed keys waits for the rest of a character that
// may still come, but not for one that is already broken.
TEST(CodePageTest, DecodeUtf8FrontWaitsOnlyForAValidStart) {
  EXPECT_EQ(DecodeUtf8Front("\xe2\x96", true).kind, Utf8Front::kIncomplete);
  const Utf8Front cut = DecodeUtf8Front("\xe2\x96", false);
  EXPECT_EQ(cut.kind, Utf8Front::kInvalid);
  EXPECT_EQ(cut.length, 1u);
  EXPECT_EQ(DecodeUtf8Front("\xe0\x80", true).kind, Utf8Front::kInvalid);
  const Utf8Front whole = DecodeUtf8Front("\xe2\x96\x91rest", true);
  EXPECT_EQ(whole.kind, Utf8Front::kCharacter);
  EXPECT_EQ(whole.length, 3u);
  EXPECT_EQ(whole.code_point, U'\u2591');
}

// Every byte's glyph leads back to that byte (byte 0 shows as a blank, the
// blank's byte), and code points that stand for no byte find none.
TEST(CodePageTest, ByteOfTakesEveryGlyphBackToItsByte) {
  for (int byte = 1; byte <= 0xFF; ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(ByteOf(GlyphOf(code)), code) << byte;
  }
  EXPECT_EQ(ByteOf(GlyphOf(0)), std::uint8_t{' '});
  for (const char32_t none :
       {char32_t{0x80}, char32_t{0xFE}, char32_t{0x2303}, char32_t{0xFFFD}, char32_t{0x10FFFF}}) {
    EXPECT_EQ(ByteOf(none), std::nullopt) << static_cast<std::uint32_t>(none);
  }
}

}  // namespace
}  // namespace quiv
