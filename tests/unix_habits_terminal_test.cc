// The end of a run on a real terminal (a tmux pane of the test's own), as a
// shell user sees it: the cause of a failure on standard error below the
// finished screen, and the shell's prompt on the line after it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/quivsort_runner.h"
#include "tests/test_files.h"
#include "tests/tmux_session.h"

namespace quiv::testing {
namespace {

// `text` cut into the rows of an 80-column terminal that wraps it.
std::vector<std::string> Wrapped(const std::string& text) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < text.size(); at += 80) rows.push_back(text.substr(at, 80));
  return rows;
}

// On a terminal the cause reaches standard error too, after the terminal is
// restored, on the line below the finished screen; the shell's prompt comes
// on the next one and covers nothing, also when the screen fills the
// terminal to its last row (the terminal then scrolls).
TEST(UnixHabitsOnATerminalTest, TheCauseAndThePromptComeBelowTheScreen) {
  using terminal_testing::Quote;
  using terminal_testing::Scratch;
  using terminal_testing::Tmux;
  using terminal_testing::WaitUntil;
  struct Case {
    const char* label;
    int rows;  // of the terminal
    std::string arguments;
    bool key_wait;                    // the handler's screen waits for a key
    std::vector<std::string> screen;  // what the terminal shows above the cause
    std::string cause;                // "" for none
    std::string status;
  };
  const Case cases[] = {
      {"a failed run",
       25,
       "birds.txt",
       true,
       {"The QUIVSORT program could not function...", "Press any key to return to QUIV"},
       "quivsort: birds.txt: its first record cannot be read as a record: its length word is "
       "28530, where a record holds at most 78 bytes",
       "1"},
      {"a missing name",
       25,
       "nosuch.dat",
       false,
       {"QUIV 7.5e Sorting module", "Processing: NOSUCH.DAT",
        "Volmark Data file not found, or needs to be updated....",
        "Run NEWFMT.EXE to update an old VOLMARK to the new format, or",
        "Run QUIV to create new files..."},
       "quivsort: nosuch.dat: not found: there is no such file (nothing was created)",
       "2"},
      {"a sort whose screen fills the terminal",
       8,
       "volmark.dat",
       false,
       {"Processing: VOLMARK.DAT", "", "",
        "Loading Approx. 32  Records...            \u25a0\u25a0\u25a0\u25a0\u25a0\u25a0\u25a0"
        "\u25a0\u25a0\u25a0   Sorting in RAM...",
        "", "Copying VOLMARK.DAT to VOLMARK.BAK (for restoration if needed...)",
        "        1 file(s) copied"},
       "",
       "0"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    WriteFile((scratch / "birds.txt").string(), "robin,42\nwren,7\n");
    WriteFile((scratch / "volmark.dat").string(), MixedCatalogue(30, 5, 100, ""));
    Tmux tmux(80, c.rows,
              "cd " + Quote(scratch.path().string()) + " && " + Quote(QUIV_PROGRAM) + " " +
                  c.arguments + "; echo $? > rc; printf 'PROMPT$ '; exec sleep 60");
    if (c.key_wait) {
      ASSERT_TRUE(tmux.WaitForText("Press any key")) << tmux.Capture();
      tmux.SendKeys({"x"});
    }
    std::vector<std::string> expected = c.screen;
    for (const std::string& row : Wrapped(c.cause)) expected.push_back(row);
    expected.push_back("PROMPT$");
    ASSERT_TRUE(WaitUntil([&] { return tmux.Shows("PROMPT$"); })) << c.label << tmux.Capture();
    std::vector<std::string> lines = tmux.CaptureLines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    EXPECT_EQ(lines, expected) << c.label;
    EXPECT_EQ(ReadFile((scratch / "rc").string()), c.status + "\n") << c.label;
    EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "8," + std::to_string(expected.size() - 1))
        << c.label;
  }
}

// A stop (Ctrl-Z, with the shell's job control) and an ending signal at the
// listing's question both put the cursor on the line below the screen first:
// what the shell writes next comes there, and every row the program drew
// stays as it was. Continued with fg, the line goes on.
TEST(UnixHabitsOnATerminalTest, TheShellsLinesAfterAStopOrASignalComeBelowTheScreen) {
  using terminal_testing::Quote;
  using terminal_testing::Scratch;
  using terminal_testing::Tmux;
  using terminal_testing::WaitUntil;
  const std::string prompt = "Enter filename to write disk index to: ? lis";
  for (const bool stop : {true, false}) {
    const char* label = stop ? "Ctrl-Z" : "SIGTERM";
    Scratch scratch;
    WriteFile((scratch / "cat.dat").string(), MixedCatalogue(30, 5, 100, ""));
    // After the stop the shell waits for the file go before it continues the
    // job, so that the test sees the pane as the stop left it.
    const std::string after_stop =
        stop ? "printf 'STOPPED$ '; while [ ! -e go ]; do sleep 0.02; done; fg; " : "";
    Tmux tmux(80, 25,
              "set -m; cd " + Quote(scratch.path().string()) + " && " + Quote(QUIV_PROGRAM) +
                  " cat.dat \xE2\x96\x91-\xE2\x96\x91; " + after_stop +
                  "echo $? > rc; printf 'PROMPT$ '; exec sleep 60");
    ASSERT_TRUE(tmux.WaitForText("index to: ?")) << tmux.Capture();
    tmux.SendKeys({"-l", "lis"});
    ASSERT_TRUE(tmux.WaitForText(prompt)) << tmux.Capture();
    std::vector<std::string> screen = tmux.CaptureLines();
    while (!screen.empty() && screen.back().empty()) screen.pop_back();
    const std::string mark = stop ? "STOPPED$" : "PROMPT$";

    if (stop) {
      tmux.SendKeys({"C-z"});
    } else {
      const pid_t program = tmux.ChildOfShell();
      ASSERT_GT(program, 0);
      ASSERT_EQ(::kill(program, SIGTERM), 0);
    }
    ASSERT_TRUE(WaitUntil([&] { return tmux.Shows(mark); })) << label << tmux.Capture();
    std::vector<std::string> lines = tmux.CaptureLines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::vector<std::string> expected = screen;
    // The shell's report of the job, then the mark.
    if (!stop) expected.push_back("Terminated");
    expected.push_back(mark);
    EXPECT_EQ(lines, expected) << label;
    if (stop) {
      WriteFile((scratch / "go").string(), "");
      ASSERT_TRUE(WaitUntil([&] { return tmux.Shows(prompt) && !tmux.Shows(mark); }))
          << tmux.Capture();
      tmux.SendKeys({"-l", "t.txt"});
      tmux.SendKeys({"Enter"});
      ASSERT_TRUE(WaitUntil([&] { return tmux.Shows("PROMPT$"); })) << tmux.Capture();
      EXPECT_EQ(ReadFile((scratch / "rc").string()), "0\n");
      EXPECT_FALSE(ReadFile((scratch / "list.txt").string()).empty());
    } else {
      ASSERT_TRUE(WaitUntil([&] { return !ReadFile((scratch / "rc").string()).empty(); }));
      EXPECT_EQ(ReadFile((scratch / "rc").string()), "143\n");
    }
  }
}

// Standard output to a file, the keys from the terminal: the terminal keeps
// its own line mode and echo, the question is shown on standard error (the
// terminal), and the typed line is the answer; the screen goes to the file
// as text. Ctrl-C is the terminal's interrupt there and ends the run by
// SIGINT; Ctrl-D (the end of input) takes no half-typed name and fails the
// run, its cause on a line of its own. The terminal's settings are as they
// were in every case.
TEST(UnixHabitsOnATerminalTest, AScreenThatNobodySeesAsksOnStandardError) {
  using terminal_testing::Quote;
  using terminal_testing::Scratch;
  using terminal_testing::Tmux;
  using terminal_testing::WaitUntil;
  const std::string question = "Enter filename to write disk index to: ? ";
  struct Case {
    const char* label;
    std::vector<std::string> keys;  // after "list.txt" is typed
    std::string status;
    std::vector<std::string> lines;  // the pane's lines, "PROMPT$" left out
    bool listed;
  };
  const Case cases[] = {
      {"an answer", {"Enter"}, "0", {question + "list.txt"}, true},
      // The shell's own line follows the terminal's echo of the interrupt.
      {"Ctrl-C", {"C-c"}, "130", {question + "list.txt^C"}, false},
      {"Ctrl-D",
       {"C-d", "C-d"},
       "1",
       {question + "list.txt",
        "quivsort: standard input: the terminal's input ended before the answer was ended",
        " with Enter; nothing typed was taken"},
       false},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    WriteFile((scratch / "cat.dat").string(), MixedCatalogue(30, 5, 100, ""));
    // The shell outlives a Ctrl-C (its trap is no handler of the program's).
    Tmux tmux(80, 25,
              "set -m; trap : INT; cd " + Quote(scratch.path().string()) +
                  " && stty -g > before; " + Quote(QUIV_PROGRAM) +
                  " cat.dat \xE2\x96\x91-\xE2\x96\x91 > out.txt; echo $? > rc; stty -g > after; "
                  "printf 'PROMPT$ '; exec sleep 60");
    // The pane's capture drops the question's trailing blank.
    ASSERT_TRUE(tmux.WaitForText(question.substr(0, question.size() - 1)))
        << c.label << tmux.Capture();
    tmux.SendKeys({"-l", "list.txt"});
    ASSERT_TRUE(tmux.WaitForText(question + "list.txt")) << c.label << tmux.Capture();
    for (const std::string& key : c.keys) tmux.SendKeys({key});
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile((scratch / "after").string()).empty(); }))
        << c.label << tmux.Capture();
    ASSERT_TRUE(tmux.WaitForText("PROMPT$")) << c.label << tmux.Capture();
    EXPECT_EQ(ReadFile((scratch / "rc").string()), c.status + "\n") << c.label;
    EXPECT_EQ(ReadFile((scratch / "after").string()), ReadFile((scratch / "before").string()))
        << c.label;
    std::vector<std::string> lines = tmux.CaptureLines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // PROMPT$ stands on a line of its own, or (after ^C) where the echo left
    // the cursor.
    ASSERT_FALSE(lines.empty()) << c.label;
    if (lines.back() == "PROMPT$") {
      lines.pop_back();
    } else if (lines.back().size() > 7 &&
               lines.back().substr(lines.back().size() - 7) == "PROMPT$") {
      lines.back().resize(lines.back().size() - 7);
    }
    EXPECT_EQ(lines, c.lines) << c.label << tmux.Capture();
    const std::string out = ReadFile((scratch / "out.txt").string());
    if (c.listed) {
      EXPECT_NE(out.find("\n" + question + "list.txt\n"), std::string::npos) << out;
      EXPECT_EQ(ReadFile((scratch / "list.txt").string()).size(), 29u * 80u) << c.label;
    } else {
      EXPECT_FALSE(std::filesystem::exists(scratch / "list.txt")) << c.label;
    }
  }
}

}  // namespace
}  // namespace quiv::testing
