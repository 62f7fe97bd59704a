// The program on a real terminal: each test starts its own tmux server (its
// own socket, no configuration file), runs a program in a pane of a chosen
// size, types with send-keys and reads the screen back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "services/code_page.h"
#include "tests/tmux_session.h"

namespace {

using namespace quiv::terminal_testing;

const std::string kKeycodes = std::string(QUIV_TOOLS_DIR) + "/keycodes";

struct TypedKey {
  std::vector<std::string> keys;  // send-keys arguments
  const char* codes;              // the key text's codes as keycodes shows them
};

class KeysThroughTmuxTest : public testing::TestWithParam<const char*> {};

TEST_P(KeysThroughTmuxTest, EveryKeyArrivesAsItsCode) {
  const TypedKey typed[] = {
      {{"F1"}, "0 59"},
      {{"F2"}, "0 60"},
      {{"F3"}, "0 61"},
      {{"F4"}, "0 62"},
      {{"F5"}, "0 63"},
      {{"F6"}, "0 64"},
      {{"F7"}, "0 65"},
      {{"F8"}, "0 66"},
      {{"F9"}, "0 67"},
      {{"F10"}, "0 68"},
      {{"F11"}, "0 133"},
      {{"F12"}, "0 134"},
      {{"Up"}, "0 72"},
      {{"Down"}, "0 80"},
      {{"Left"}, "0 75"},
      {{"Right"}, "0 77"},
      {{"Home"}, "0 71"},
      {{"End"}, "0 79"},
      {{"PPage"}, "0 73"},
      {{"NPage"}, "0 81"},
      {{"IC"}, "0 82"},
      {{"DC"}, "0 83"},
      {{"C-Left"}, "0 115"},
      {{"C-Right"}, "0 116"},
      {{"C-End"}, "0 117"},
      {{"C-Home"}, "0 119"},
      {{"BSpace"}, "8"},
      {{"C-h"}, "8"},
      {{"Enter"}, "13"},
      {{"C-j"}, "13"},
      {{"Tab"}, "9"},
      {{"C-c"}, "3"},
      {{"a"}, "97"},
      {{"M-x"}, "0 45"},  // Alt-x: Esc and x together
      {{"-l", "\xc3\xa9"}, "130"},
      {{"-l", "\xe2\x96\x91"}, "176"},
      {{"-l", "\xe2\x82\xac"}, nullptr},  // the euro sign: no such key
  };
  Scratch scratch;
  const fs::path log = scratch / "keys.log";
  std::string script = "exec " + Quote(kKeycodes) + " --until 27 --log " + Quote(log.string());
  if (*GetParam() != '\0') script = "TERM=" + std::string(GetParam()) + " " + script;
  Tmux tmux(80, 25, script);
  ASSERT_TRUE(tmux.WaitForText("keycodes: waiting for keys")) << tmux.Capture();

  std::string expected;
  for (const TypedKey& key : typed) {
    tmux.SendKeys(key.keys);
    if (key.codes != nullptr) expected += std::string(key.codes) + "\n";
  }
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).size() >= expected.size(); })) << ReadFile(log);
  // A lone Esc, with nothing after it.
  tmux.SendKeys({"Escape"});
  expected += "27\n";
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).size() >= expected.size(); })) << ReadFile(log);
  EXPECT_EQ(ReadFile(log), expected);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysThroughTmuxTest,
                         testing::Values("", "xterm", "screen", "linux", "vt220", "rxvt"),
                         [](const testing::TestParamInfo<const char*>& param_info) {
                           return *param_info.param ? std::string(param_info.param)
                                                    : std::string("tmux_default");
                         });

TEST(TerminalKeysTest, KeysTypedBeforeTheProgramStartsAreKept) {
  Scratch scratch;
  const fs::path log = scratch / "keys.log";
  Tmux tmux(80, 25,
            "sleep 0.5; exec " + Quote(kKeycodes) + " --count 3 --log " + Quote(log.string()));
  tmux.SendKeys({"x", "y", "F1"});
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).size() >= 12; })) << ReadFile(log);
  EXPECT_EQ(ReadFile(log), "120\n121\n0 59\n");
}

struct Size {
  int columns;
  int rows;
};

class ScreenSizeTest : public testing::TestWithParam<Size> {};

// keycodes --fill writes all 25 rows to their last column; the terminal shows
// what fits, row for row, never wrapped or scrolled.
TEST_P(ScreenSizeTest, ShowsTheRowsThatFitClipped) {
  const Size size = GetParam();
  Tmux tmux(size.columns, size.rows, "exec " + Quote(kKeycodes) + " --fill --count 1");
  ASSERT_TRUE(tmux.WaitForText("row 01")) << tmux.Capture();
  ASSERT_TRUE(WaitUntil([&] {
    return tmux.CaptureLines().size() >= static_cast<std::size_t>(std::min(size.rows, 25));
  }));

  const std::vector<std::string> lines = tmux.CaptureLines();
  const int shown_rows = std::min(size.rows, 25);
  const int shown_columns = std::min(size.columns, 80);
  for (int row = 1; row <= shown_rows; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "row %02d ", row);
    std::string text = label;
    while (text.size() < 80) text += static_cast<char>('0' + text.size() % 10);
    ASSERT_LT(static_cast<std::size_t>(row - 1), lines.size());
    EXPECT_EQ(lines[row - 1], text.substr(0, shown_columns)) << "row " << row;
  }
  for (std::size_t row = shown_rows; row < lines.size(); ++row)
    EXPECT_EQ(lines[row], "") << "row " << row + 1;
  // The cursor stands after column 80 of row 25: shown on the last cell that fits.
  EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"),
            std::to_string(shown_columns - 1) + "," + std::to_string(shown_rows - 1));

  // Colours: row r was written in colour (r + 9) mod 16, on black.
  const char* const sgr[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                               "90", "94", "92", "96", "91", "95", "93", "97"};
  const std::vector<std::string> coloured = Lines(tmux.Capture(true));
  for (int row = 1; row <= shown_rows; ++row) {
    const std::string& line = coloured[row - 1];
    const std::string colour = sgr[(row + 9) % 16];
    const bool shown = line.find("\x1b[" + colour + "m") != std::string::npos ||
                       line.find(";" + colour + "m") != std::string::npos ||
                       line.find("[" + colour + ";") != std::string::npos;
    EXPECT_TRUE(shown) << "row " << row << ": " << line;
  }
  EXPECT_NE(coloured[0].find("40m"), std::string::npos) << coloured[0];

  tmux.SendKeys({"q"});
  EXPECT_TRUE(WaitUntil(
      [&] { return tmux.Format("#{pane_dead}") == "1" || tmux.Format("#{pane_pid}").empty(); },
      3000ms));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenSizeTest,
                         testing::Values(Size{80, 25}, Size{80, 24}, Size{60, 20}, Size{100, 30}),
                         [](const testing::TestParamInfo<Size>& param_info) {
                           return std::to_string(param_info.param.columns) + "x" +
                                  std::to_string(param_info.param.rows);
                         });

// The glyphs of code page 437, written out a row of 32 bytes at a time:
// 00h as a blank, the graphic glyphs of 01h-1Fh and 7Fh, and the published
// characters of 80h-FFh (FFh is the no-break space). 20h-7Eh are ASCII.
const char* const kLowGlyphRow = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
const char* const kDeleteGlyph = "⌂";
const char* const kHighGlyphRows[4] = {
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",
};

// The UTF-8 characters of `row`, one string each.
std::vector<std::string> Characters(const std::string& row) {
  std::vector<std::string> characters;
  for (unsigned char byte : row) {
    if ((byte & 0xC0) == 0x80)
      characters.back().push_back(static_cast<char>(byte));
    else
      characters.emplace_back(1, static_cast<char>(byte));
  }
  return characters;
}

// The glyph of every byte, as UTF-8, from the rows above.
std::vector<std::string> CodePage437Glyphs() {
  std::vector<std::string> glyphs = Characters(kLowGlyphRow);
  for (int byte = 0x20; byte < 0x7F; ++byte) glyphs.emplace_back(1, static_cast<char>(byte));
  glyphs.emplace_back(kDeleteGlyph);
  for (const char* row : kHighGlyphRows) {
    for (std::string& glyph : Characters(row)) glyphs.push_back(std::move(glyph));
  }
  return glyphs;
}

TEST(TerminalGlyphsTest, EveryByteHasItsCodePage437Glyph) {
  const std::vector<std::string> glyphs = CodePage437Glyphs();
  ASSERT_EQ(glyphs.size(), 256u);
  for (int byte = 0; byte < 256; ++byte) {
    std::string shown;
    quiv::AppendUtf8(quiv::GlyphOf(static_cast<std::uint8_t>(byte)), shown);
    EXPECT_EQ(shown, glyphs[byte]) << std::hex << "byte " << byte;
  }
}

TEST(TerminalGlyphsTest, ShowsEveryByteAsItsGlyph) {
  const std::vector<std::string> glyphs = CodePage437Glyphs();
  ASSERT_EQ(glyphs.size(), 256u);
  Tmux tmux(80, 25, "exec " + Quote(kKeycodes) + " --glyphs --count 1");
  ASSERT_TRUE(tmux.WaitForText("ABCDEFG")) << tmux.Capture();
  const std::vector<std::string> lines = tmux.CaptureLines();
  ASSERT_GE(lines.size(), 8u);
  for (int row = 0; row < 8; ++row) {
    std::string expected;
    for (int byte = row * 32; byte < row * 32 + 32; ++byte) {
      const bool control = byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31);
      expected += control ? std::string(".") : glyphs[byte];
    }
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(lines[row], expected) << "row " << row + 1;
  }
}

// The pane's shell records the terminal's settings before and after the
// program, and the program's exit status.
std::string RestoreScript(const std::string& command, const fs::path& before,
                          const fs::path& after) {
  return "stty -g > " + Quote(before.string()) + "; " + command +
         "; echo \"status $?\"; stty -g > " + Quote(after.string()) + "; exec sleep 60";
}

TEST(TerminalSessionTest, EndingSignalGivesTheTerminalBack) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    Scratch scratch;
    const fs::path before = scratch / "before", after = scratch / "after";
    Tmux tmux(80, 25, RestoreScript(Quote(kKeycodes), before, after));
    ASSERT_TRUE(tmux.WaitForText("keycodes: waiting for keys")) << tmux.Capture();
    const pid_t program = tmux.ChildOfShell();
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(program, signal_number), 0);
    ASSERT_TRUE(tmux.WaitForText("status " + std::to_string(128 + signal_number)))
        << tmux.Capture();
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(after).empty(); }));
    EXPECT_EQ(ReadFile(after), ReadFile(before)) << "signal " << signal_number;
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
    // The screen stays as it was drawn.
    EXPECT_EQ(tmux.CaptureLines().at(0), "keycodes: waiting for keys");
  }
}

TEST(TerminalSessionTest, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  Scratch scratch;
  const fs::path before = scratch / "before", stopped = scratch / "stopped",
                 log = scratch / "keys.log";
  // With job control the shell goes on when the program stops, records the
  // settings and then continues the program in the foreground.
  Tmux tmux(80, 25,
            "set -m; stty -g > " + Quote(before.string()) + "; " + Quote(kKeycodes) +
                " --count 1 --log " + Quote(log.string()) + "; stty -g > " +
                Quote(stopped.string()) + "; echo job control; fg; exec sleep 60");
  ASSERT_TRUE(tmux.WaitForText("keycodes: waiting for keys")) << tmux.Capture();
  const pid_t program = tmux.ChildOfShell();
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, SIGTSTP), 0);
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(stopped).empty(); })) << tmux.Capture();
  EXPECT_EQ(ReadFile(stopped), ReadFile(before));

  // Continued: the program's screen is drawn anew over what the shell wrote,
  // and keys arrive decoded again.
  ASSERT_TRUE(WaitUntil([&] {
    const std::string screen = tmux.Capture();
    return screen.find("job control") == std::string::npos && screen.find("keycodes: waiting") == 0;
  })) << tmux.Capture();
  tmux.SendKeys({"F1"});
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(log).empty(); }));
  EXPECT_EQ(ReadFile(log), "0 59\n");
}

// The sort module itself, once its frame draws through the terminal display:
// a 400-byte file is too short, so it shows its message and waits for a key.
class ProgramOnTerminalTest : public testing::Test {
 protected:
  // Writes the short file; the shell command that runs the program on it.
  std::string TooShortCommand() {
    std::ofstream(scratch_ / "short.dat", std::ios::binary) << std::string(400, '\0');
    return "cd " + Quote((scratch_ / "").string()) + " && " + Quote(QUIV_PROGRAM) + " short.dat";
  }
  // Whether the program shows the too-short message within three seconds.
  bool WaitsForKey() {
    return WaitUntil([&] { return tmux_->Shows("You must have at least 10 records"); }, 3000ms);
  }
  Scratch scratch_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(ProgramOnTerminalTest, BannerInLightGreenOnRowOne) {
  tmux_ = std::make_unique<Tmux>(80, 25, TooShortCommand());
  ASSERT_TRUE(WaitsForKey()) << tmux_->Capture();
  const std::vector<std::string> lines = Lines(tmux_->Capture(true));
  ASSERT_FALSE(lines.empty());
  const std::size_t banner = lines[0].find("QUIV 7.5e Sorting module");
  ASSERT_NE(banner, std::string::npos) << lines[0];
  EXPECT_NE(lines[0].substr(0, banner).find("92"), std::string::npos) << lines[0];
  EXPECT_EQ(tmux_->CaptureLines().at(1).rfind("Processing: ", 0), 0u);
}

TEST_F(ProgramOnTerminalTest, TerminateWhileWaitingForAKeyRestoresTheTerminal) {
  const fs::path before = scratch_ / "before", after = scratch_ / "after";
  tmux_ = std::make_unique<Tmux>(80, 25, RestoreScript(TooShortCommand(), before, after));
  ASSERT_TRUE(WaitsForKey()) << tmux_->Capture();
  const pid_t program = tmux_->ChildOfShell();
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, SIGTERM), 0);
  ASSERT_TRUE(tmux_->WaitForText("status 143")) << tmux_->Capture();
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(after).empty(); }));
  EXPECT_EQ(ReadFile(after), ReadFile(before));
  EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1");
}

}  // namespace
