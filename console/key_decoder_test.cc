#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/key_printing.h"

namespace quiv {
namespace {

// Every key the decoder makes of `bytes` fed in one piece, then after a pause.
std::vector<Key> Decode(KeyDecoder& decoder, std::string_view bytes) {
  decoder.Feed(bytes);
  decoder.Expire();
  std::vector<Key> keys;
  while (auto key = decoder.Next()) keys.push_back(*key);
  return keys;
}

std::vector<Key> Decode(std::string_view bytes) {
  KeyDecoder decoder;
  return Decode(decoder, bytes);
}

Key Char(int code) { return Key::Character(static_cast<std::uint8_t>(code)); }
Key ScanKey(int scan_code) { return Key::Extended(static_cast<std::uint8_t>(scan_code)); }

struct Case {
  const char* bytes;
  Key key;
};

TEST(KeyDecoderTest, KnownSequencesOfTheCommonTerminals) {
  const Case cases[] = {
      // F1-F4: VT220/xterm SS3, xterm CSI with modifiers, rxvt/tmux tilde, Linux console.
      {"\x1bOP", ScanKey(59)},
      {"\x1bOQ", ScanKey(60)},
      {"\x1bOR", ScanKey(61)},
      {"\x1bOS", ScanKey(62)},
      {"\x1b[11~", ScanKey(59)},
      {"\x1b[12~", ScanKey(60)},
      {"\x1b[13~", ScanKey(61)},
      {"\x1b[14~", ScanKey(62)},
      {"\x1b[1;5P", ScanKey(59)},
      {"\x1b[[A", ScanKey(59)},
      {"\x1b[[B", ScanKey(60)},
      {"\x1b[[C", ScanKey(61)},
      {"\x1b[[D", ScanKey(62)},
      {"\x1b[[E", ScanKey(63)},
      {"\x1bO5P", ScanKey(59)},
      // F5-F12.
      {"\x1b[15~", ScanKey(63)},
      {"\x1b[17~", ScanKey(64)},
      {"\x1b[18~", ScanKey(65)},
      {"\x1b[19~", ScanKey(66)},
      {"\x1b[20~", ScanKey(67)},
      {"\x1b[21~", ScanKey(68)},
      {"\x1b[23~", ScanKey(133)},
      {"\x1b[24~", ScanKey(134)},
      {"\x1b[15;5~", ScanKey(63)},
      // Arrows, normal and application mode, with Ctrl in the xterm, old
      // xterm and rxvt forms.
      {"\x1b[A", ScanKey(72)},
      {"\x1b[B", ScanKey(80)},
      {"\x1b[C", ScanKey(77)},
      {"\x1b[D", ScanKey(75)},
      {"\x1bOA", ScanKey(72)},
      {"\x1bOB", ScanKey(80)},
      {"\x1bOC", ScanKey(77)},
      {"\x1bOD", ScanKey(75)},
      {"\x1b[1;5D", ScanKey(115)},
      {"\x1b[1;5C", ScanKey(116)},
      {"\x1b[5D", ScanKey(115)},
      {"\x1bO5D", ScanKey(115)},
      {"\x1bO5C", ScanKey(116)},
      {"\x1bOd", ScanKey(115)},
      {"\x1bOc", ScanKey(116)},
      {"\x1b[1;2D", ScanKey(75)},
      {"\x1b[1;3C", ScanKey(77)},
      {"\x1b[1;7D", ScanKey(115)},
      {"\x1b[1;4D", ScanKey(75)},   // Shift and Alt, no Ctrl
      {"\x1b[1;6C", ScanKey(116)},  // Shift and Ctrl
      {"\x1b[1;9D", ScanKey(75)},   // Meta alone
      {"\x1b[d", ScanKey(75)},
      {"\x1b[1;5A", ScanKey(72)},
      // Home and End in every form, with Ctrl.
      {"\x1b[H", ScanKey(71)},
      {"\x1b[F", ScanKey(79)},
      {"\x1bOH", ScanKey(71)},
      {"\x1bOF", ScanKey(79)},
      {"\x1b[1~", ScanKey(71)},
      {"\x1b[4~", ScanKey(79)},
      {"\x1b[7~", ScanKey(71)},
      {"\x1b[8~", ScanKey(79)},
      {"\x1b[1;5H", ScanKey(119)},
      {"\x1b[1;5F", ScanKey(117)},
      {"\x1b[1;5~", ScanKey(119)},
      {"\x1b[4;5~", ScanKey(117)},
      {"\x1b[7^", ScanKey(119)},
      {"\x1b[8^", ScanKey(117)},
      {"\x1b[7$", ScanKey(71)},
      // Editing and paging keys.
      {"\x1b[2~", ScanKey(82)},
      {"\x1b[3~", ScanKey(83)},
      {"\x1b[5~", ScanKey(73)},
      {"\x1b[6~", ScanKey(81)},
      {"\x1b[3;5~", ScanKey(83)},
      {"\x1b[Z", ScanKey(15)},
      // Keypad in application mode, xterm's keys reported by code.
      {"\x1bOM", Char(13)},
      {"\x1bOp", Char('0')},
      {"\x1bOy", Char('9')},
      {"\x1bOk", Char('+')},
      {"\x1b[27;5;99~", Char(3)},
      {"\x1b[99;5u", Char(3)},
      {"\x1b[27;2;65~", Char('A')},
      // Single bytes.
      {"\x7f", Char(8)},
      {"\x08", Char(8)},
      {"\r", Char(13)},
      {"\n", Char(13)},
      {"\t", Char(9)},
      {"\x03", Char(3)},
      {"\x1b", Char(27)},
      {"a", Char('a')},
      {"\x1a", Char(26)},
      {std::string_view("\0", 1).data(), ScanKey(3)},
      // UTF-8 characters as their code page bytes.
      {"\xc3\xa9", Char(0x82)},
      {"\xe2\x96\x91", Char(0xB0)},
      {"\xc2\xa0", Char(0xFF)},
      {"\xe2\x98\xba", Char(0x01)},
      {"\xcf\x80", Char(0xE3)},
  };
  for (const Case& entry : cases) {
    const std::string_view bytes = entry.bytes[0] == '\0' ? std::string_view("\0", 1) : entry.bytes;
    EXPECT_EQ(Decode(bytes), std::vector<Key>{entry.key})
        << "bytes: " << testing::PrintToString(std::string(bytes));
  }
}

TEST(KeyDecoderTest, DropsWhatIsNoKey) {
  const char* const cases[] = {
      "\x1b[99~",      // unknown tilde key
      "\x1b[?1;2c",    // a terminal's reply
      "\x1b[E",        // keypad 5
      "\x1b[G",        // keypad 5 on the Linux console
      "\x1b[[Z",       // no such Linux console key
      "\xe2\x82\xac",  // the euro sign: not in the code page
      "\xff",          // never valid UTF-8
      "\x80",          // a stray continuation byte
      "\xc0\xaf",      // an overlong form
      "\xed\xa0\x80",  // a surrogate
      "\xe2\x96",      // a character cut short
      "\x1b[1;5",      // a sequence cut short
  };
  for (const char* bytes : cases) {
    EXPECT_EQ(Decode(bytes), std::vector<Key>{}) << testing::PrintToString(std::string(bytes));
  }
}

TEST(KeyDecoderTest, SeparatesKeysArrivingTogether) {
  EXPECT_EQ(Decode("\x1bOPa\x1b[1;5C\x1b\x1b[A\xc3\xa9\r"),
            (std::vector<Key>{ScanKey(59), Char('a'), ScanKey(116), Char(27), ScanKey(72),
                              Char(0x82), Char(13)}));
  // Esc and a letter together is Alt and that letter; Esc followed by
  // anything else (a digit too) is Esc, then that key.
  // clang-format off
  EXPECT_EQ(Decode("\x1bxa\x1bX\x1b" "1\x1b" "0"),
            (std::vector<Key>{ScanKey(45), Char('a'), ScanKey(45), Char(27), Char('1'),
                              Char(27), Char('0')}));
  // clang-format on
  EXPECT_EQ(Decode("\x1b.\x1b\r\x1b\x1b"),
            (std::vector<Key>{Char(27), Char('.'), Char(27), Char(13), Char(27), Char(27)}));
  // clang-format off
  EXPECT_EQ(Decode("\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm"),
            (std::vector<Key>{ScanKey(16), ScanKey(25), ScanKey(30), ScanKey(38), ScanKey(44),
                              ScanKey(50)}));
  // clang-format on
  // Esc and O is the start of a sequence; alone after the pause it is Alt-O.
  EXPECT_EQ(Decode("\x1bO"), (std::vector<Key>{ScanKey(24)}));
  // A sequence broken off by a control byte: the byte still counts.
  EXPECT_EQ(Decode("\x1b[1\x03"), (std::vector<Key>{Char(3)}));
  // Unknown sequences are dropped whole, the keys around them kept.
  EXPECT_EQ(Decode("a\x1b[200~b"), (std::vector<Key>{Char('a'), Char('b')}));
}

TEST(KeyDecoderTest, WaitsForTheRestOfASequenceUntilThePause) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.HoldsPartial());
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Feed("[");
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Feed("1;5");
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Feed("D");
  EXPECT_FALSE(decoder.HoldsPartial());
  EXPECT_EQ(decoder.Next(), ScanKey(115));

  decoder.Feed("\xe2\x96");
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Feed("\x92");
  EXPECT_EQ(decoder.Next(), Char(0xB1));

  // A lone Esc only after the pause.
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Expire();
  EXPECT_FALSE(decoder.HoldsPartial());
  EXPECT_EQ(decoder.Next(), Char(27));
  EXPECT_EQ(decoder.Next(), std::nullopt);
}

TEST(KeyDecoderTest, TaughtSequencesWinAndMayBeLonger) {
  KeyDecoder decoder;
  decoder.Teach("\x1b[1~", keys::kDelete);  // a terminal with a form of its own
  decoder.Teach("\x1bOw", keys::kF1);
  decoder.Teach("\x1bX", keys::kF12);  // not of the usual forms
  decoder.Teach("x", keys::kF11);      // not an escape sequence: ignored
  EXPECT_EQ(Decode(decoder, "\x1b[1~\x1bOw\x1bXx\x1b[4~"),
            (std::vector<Key>{ScanKey(83), ScanKey(59), ScanKey(134), Char('x'), ScanKey(79)}));

  decoder.Feed("\x1bO");
  EXPECT_TRUE(decoder.HoldsPartial());
  decoder.Feed("w");
  EXPECT_EQ(decoder.Next(), ScanKey(59));
}

}  // namespace
}  // namespace quiv
