/*
 * Feeds scripted keys to the line editor and checks the answer it returns, the rows it leaves on
 * the screen, the cursor and the count of bells. A test queues its keys before it calls
 * ReadKeyboardLine, which then takes them one by one until the line ends, breaks off or fails.
 * Most tests use the fixture's backend and console; those that read one line per round of a loop
 * build a fresh pair each round, because text, cursor and bells would carry over. TakeAnswer is
 * checked by itself, without a console.
 */
#include "services/keyboard_line.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"
#include "services/run_time_error.h"
#include "tests/support/screen_rows.h"
#include "tests/support/scripted_backend.h"

namespace quiv {
namespace {

using namespace keys;
const Key kIns = kInsert, kDel = kDelete, kPgUp = kPageUp, kPgDn = kPageDown;
// The dereference relies on AltKey having a key for this letter.
const Key kAltX = *AltKey('x');

// What a test types: a run of character keys, or one key.
struct Typed {
  // The constructors are implicit so that one braced list can mix runs and keys, as in {"abc",
  // kHome, "X"}. A literal needs its own constructor: going through Text would take two
  // user-defined conversions, and the language applies only one implicitly.
  Typed(const char* typed_run) : run(typed_run) {}
  Typed(Text typed_run) : run(std::move(typed_run)) {}
  Typed(Key typed_key) : key(typed_key) {}
  Text run;
  // Left as default-constructed for a run; Queue tells the two kinds apart by key.none(), not by
  // an empty run.
  Key key;
};

void Queue(ScriptedBackend& backend, const std::vector<Typed>& typed) {
  for (const Typed& each : typed) {
    if (each.key.none()) {
      backend.Type(each.run);
    } else {
      backend.TypeKey(each.key);
    }
  }
}

// Records where the console's cursor stands each time the line waits for a
// key.
class RecordingBackend : public ScriptedBackend {
 public:
  Key WaitLineKey() override {
    // Recorded before the key is taken, so each entry shows the cursor as the keys before it left
    // it, and the last entry is the position just before the final key.
    if (screen != nullptr) cursors.emplace_back(screen->row(), screen->column());
    return ScriptedBackend::WaitLineKey();
  }
  // Not owned. It is set after construction because the console that holds the screen is itself
  // built from this backend; while it is null nothing is recorded.
  const Screen* screen = nullptr;
  std::vector<std::pair<int, int>> cursors;
};

class KeyboardLineTest : public ::testing::Test {
 protected:
  // The body runs after both members are built, so the console's screen already exists here.
  KeyboardLineTest() { backend_.screen = &console_.screen(); }

  void Keys(const std::vector<Typed>& typed) { Queue(backend_, typed); }

  // The default prompt shows as "P? ", three cells, so on a fresh screen the first typed character
  // stands at row 1, column 4.
  std::optional<Text> Read(const Text& prompt = "P") { return ReadKeyboardLine(console_, prompt); }

  const Screen& screen() { return console_.screen(); }
  std::pair<int, int> Cursor() { return {screen().row(), screen().column()}; }

  // Must be declared before console_: members are initialised in order of declaration, and the
  // console is given this object for both of its arguments.
  RecordingBackend backend_;
  Console console_{backend_, backend_};
};

TEST(TakeAnswer, FollowsTheAnswerRules) {
  struct Case {
    Text line;
    std::optional<Text> answer;
  };
  // An empty answer and a refused line are different results: "" for a blank line or a lone quote,
  // nullopt when something is left over. In "a ," the answer would be "a", but the comma itself
  // remains, so the line is refused though nothing follows it. A quote counts only at the start of
  // the answer, so ab"c is kept whole.
  const std::vector<Case> cases = {
      {"  list.txt  ", "list.txt"},
      {"\t list.txt", "list.txt"},
      {"MixedCase.Txt", "MixedCase.Txt"},
      {"\"a, b\"", "a, b"},
      {"  \"  x  \"  ", "  x  "},
      {"\"no close ", "no close "},
      {"\"", ""},
      {"ab\"c", "ab\"c"},
      {"", ""},
      {"     ", ""},
      {"a,b", std::nullopt},
      {"a ,", std::nullopt},
      {",", std::nullopt},
      {"\"a\"b", std::nullopt},
      {"\"a\" ,", std::nullopt},
      {"\"a\"  ", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TakeAnswer(c.line), c.answer) << "line [" << c.line << "]";
  }
}

TEST_F(KeyboardLineTest, AnswerOfATypedLine) {
  Keys({"  list.txt  ", kEnter});
  EXPECT_EQ(Read(), "list.txt");
  // Three blanks: one from the prompt's "? " and the two that were typed. Skipping them shortens
  // the answer, not the line on the screen.
  EXPECT_EQ(RowTrimmed(screen(), 1), "P?   list.txt");
  EXPECT_EQ(Cursor(), std::make_pair(2, 1));
}

TEST_F(KeyboardLineTest, RefusedLineIsAskedAgain) {
  // Both lines are queued at once, as the refusal and the second prompt happen inside a single
  // call. The same text passes the second time because its comma stands between quotes.
  Keys({"a,b", kEnter, "\"a, b\"", kEnter});
  EXPECT_EQ(Read(), "a, b");
  EXPECT_EQ(RowTrimmed(screen(), 1), "P? a,b");
  EXPECT_EQ(RowTrimmed(screen(), 2), "Redo from start");
  EXPECT_EQ(RowTrimmed(screen(), 3), "P? \"a, b\"");
  EXPECT_EQ(RowTrimmed(screen(), 4), "");
  EXPECT_EQ(Cursor(), std::make_pair(4, 1));
}

TEST_F(KeyboardLineTest, EmptyLineAndEndOfInput) {
  Keys({kEnter});
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(Cursor(), std::make_pair(2, 1));
  Keys({"abc"});  // the input ends without Enter
  EXPECT_EQ(Read(), "abc");
  // The first line's Enter left the cursor on row 2, so this prompt starts there.
  EXPECT_EQ(RowTrimmed(screen(), 2), "P? abc");
  EXPECT_EQ(Cursor(), std::make_pair(3, 1));
}

// Keys that cannot be read end the line with a run-time error, whatever was
// typed: half a name, a refused line on its way to being asked again, or
// nothing at all. The text typed stays on the screen, unanswered.
TEST_F(KeyboardLineTest, FailingInputIsAnErrorNotAnAnswer) {
  // In the second text \r acts as Enter: "a,b" is refused, the prompt is asked again, and the
  // failure comes after "lis" of the new line.
  for (const Text& typed : {Text("list.t"), Text("a,b\rlis"), Text("")}) {
    RecordingBackend backend;
    Console console(backend, backend);
    backend.Type(typed);
    backend.FailWhenEmpty("the terminal has hung up");
    EXPECT_THROW(ReadKeyboardLine(console, "P"), RunTimeError) << typed;
    // The keys typed were all taken first; the error comes from waiting for one more.
    EXPECT_EQ(backend.keys_left(), 0u);
  }
  backend_.Type("list.t");
  backend_.FailWhenEmpty("the terminal has hung up");
  EXPECT_THROW(Read(), RunTimeError);
  EXPECT_EQ(RowTrimmed(screen(), 1), "P? list.t");
}

TEST_F(KeyboardLineTest, EditingKeys) {
  struct Case {
    const char* what;
    std::vector<Typed> keys;
    Text shown;  // row 1 after the prompt "P? "
    int bells;
  };
  // Some traces. Tab after "ab" enters 6 blanks to reach 8 characters, and after "12345678" enters
  // 8 to reach 16. In "tab overwrites" the blanks replace a to h, X replaces i, and j stays. In
  // "ab.c9", Ctrl-Left goes to the c, X replaces it, the next Ctrl-Left returns to that X, and the
  // third crosses the dot to the start, where Y lands. The last case rings once for each of the 11
  // keys between "a" and "b".
  const std::vector<Case> cases = {
      {"overwrite at start", {"abc", kHome, "X"}, "Xbc", 0},
      {"insert", {"abc", kHome, kIns, "XY"}, "XYabc", 0},
      {"ins toggles back", {"abc", kHome, kIns, kIns, "X"}, "Xbc", 0},
      {"left", {"abc", kLeft, "Z"}, "abZ", 0},
      {"left at start", {"abc", kHome, kLeft, "Z"}, "Zbc", 0},
      {"left ends insert", {"abc", kIns, kLeft, "Z"}, "abZ", 0},
      {"right moves", {"abc", kHome, kRight, "X"}, "aXc", 0},
      {"right at end enters blank", {"ab", kRight, kRight, "c"}, "ab  c", 0},
      {"right ends insert", {"abc", kHome, kIns, kRight, "X"}, "aXc", 0},
      {"ctrl-left", {"one two", kCtrlLeft, "T"}, "one Two", 0},
      {"ctrl-left over blanks", {"one two  ", kCtrlLeft, kCtrlLeft, "O"}, "One two", 0},
      {"ctrl-left word of letters and digits",
       {"ab.c9", kCtrlLeft, "X", kCtrlLeft, kCtrlLeft, "Y"},
       "Yb.X9",
       0},
      {"ctrl-left ends insert", {"one two", kIns, kCtrlLeft, "T"}, "one Two", 0},
      {"ctrl-right", {"one two three", kHome, kCtrlRight, "X"}, "one Xwo three", 0},
      {"ctrl-right past last word", {"one two", kHome, kCtrlRight, kCtrlRight, "X"}, "one twoX", 0},
      {"ctrl-right ends insert", {"one two", kHome, kIns, kCtrlRight, "X"}, "one Xwo", 0},
      {"home ends insert", {"abc", kIns, kHome, "X"}, "Xbc", 0},
      {"end", {"abc", kHome, kEnd, "d"}, "abcd", 0},
      {"backspace", {"abc", kBackspace}, "ab", 0},
      {"backspace inside", {"abc", kLeft, kBackspace}, "ac", 0},
      {"backspace at start", {"abc", kHome, kBackspace}, "bc", 0},
      {"backspace on empty line", {kBackspace, "a"}, "a", 0},
      {"del", {"abc", kHome, kRight, kDel}, "ac", 0},
      {"del at end", {"abc", kDel}, "abc", 0},
      {"tab", {"ab", kTab, "c"}, "ab      c", 0},
      {"tab at a multiple of 8", {"12345678", kTab, "x"}, "12345678        x", 0},
      {"tab overwrites", {"abcdefghij", kHome, kTab, "X"}, "        Xj", 0},
      {"tab inserts", {"abc", kHome, kIns, kTab}, "        abc", 0},
      {"ctrl-end", {"abcdef", kLeft, kLeft, kLeft, kCtrlEnd, "X"}, "abcX", 0},
      {"esc", {"abcdef", kEsc, "d"}, "d", 0},
      {"enter inside the line", {"abc", kHome}, "abc", 0},
      {"function keys ignored", {"a", kF1, kF10, kF11, kF12, "b"}, "ab", 0},
      {"other keys ring",
       {"a", kUp, kDown, kPgUp, kPgDn, kCtrlHome, kShiftTab, kCtrl2, "\x01", Key::Character(0),
        Key::Character(10), kAltX, "b"},
       "ab",
       11},
  };
  for (const Case& c : cases) {
    RecordingBackend backend;
    Console console(backend, backend);
    Queue(backend, c.keys);
    // Added to every case, so "enter inside the line" ends with the cursor at the start and still
    // has to return all of "abc".
    backend.TypeKey(kEnter);
    // Stripping blanks from both ends is enough to derive the answer here because no case shows a
    // comma or a quote; a case with either would need its answer spelled out.
    Text answer = c.shown;
    while (!answer.empty() && answer.front() == ' ') answer.erase(0, 1);
    while (!answer.empty() && answer.back() == ' ') answer.pop_back();
    EXPECT_EQ(ReadKeyboardLine(console, "P"), answer) << c.what;
    EXPECT_EQ(RowTrimmed(console.screen(), 1), "P? " + c.shown) << c.what;
    EXPECT_EQ(backend.bells(), c.bells) << c.what;
    EXPECT_EQ(console.screen().row(), 2) << c.what;
    EXPECT_EQ(console.screen().column(), 1) << c.what;
  }
}

// A terminal sends Alt and a letter as Esc and the letter together: that is
// one key, refused with the bell, not an Esc that erases the line. A pipe
// has no Alt: its Esc byte is Esc.
TEST_F(KeyboardLineTest, AltAndALetterRingsWhereAPipedEscErases) {
  // The hex escape stops at the x, which is no hex digit, so the bytes are "lis", Esc, "xt.txt",
  // Enter. Decoded as from a terminal, Esc and x merge into one refused key and "t.txt" completes
  // "list.txt"; piped, Esc erases "lis" and "xt.txt" remains.
  const std::string sent = "lis\x1bxt.txt\r";
  KeyDecoder decoder;
  decoder.Feed(sent);
  while (std::optional<Key> key = decoder.Next()) backend_.TypeKey(*key);
  EXPECT_EQ(Read(), "list.txt");
  EXPECT_EQ(backend_.bells(), 1);
  EXPECT_EQ(RowTrimmed(screen(), 1), "P? list.txt");

  RecordingBackend piped;
  Console console(piped, piped);
  piped.Pipe(sent);
  EXPECT_EQ(ReadKeyboardLine(console, "P"), "xt.txt");
  EXPECT_EQ(piped.bells(), 0);
}

TEST_F(KeyboardLineTest, CursorFollowsTheEditPosition) {
  Keys({"abc", kLeft, kHome, kEnd, kEsc, kEnter});
  EXPECT_EQ(Read(), "");
  // clang-format off
  const std::vector<std::pair<int, int>> expected = {
      {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 6}, {1, 4}, {1, 7}, {1, 4}};
  // One entry for each of the eight keys, taken before it acts: a, b, c, Left, Home, End, Esc,
  // Enter.
  EXPECT_EQ(backend_.cursors, expected);
}
// clang-format on

TEST_F(KeyboardLineTest, LineIsLimitedTo255Characters) {
  const Text full(255, 'a');
  // Left cannot move at the start, but it switches insert mode off. Without it "d" would be an
  // insertion into a full line and ring a fifth time.
  Keys({full, "b", kRight, kHome, kIns, "c", kTab, kLeft, "d", kEnter});
  // Only the overwrite of the first character and the "d" got through.
  Text expected = full;
  expected[0] = 'd';
  EXPECT_EQ(Read(), expected);
  EXPECT_EQ(backend_.bells(), 4);  // "b", Right at the end, insert "c", insert Tab
  // 3 + 255 cells from row 1, column 1: rows 1-3 full, 18 on row 4.
  EXPECT_EQ(RowTrimmed(screen(), 1), "P? d" + Text(76, 'a'));
  EXPECT_EQ(RowTrimmed(screen(), 4), Text(18, 'a'));
  EXPECT_EQ(Cursor(), std::make_pair(5, 1));
}

TEST_F(KeyboardLineTest, PromptRightOfTheMeterWrapsAtColumn80) {
  console_.SetColour(14);
  // Columns 53 to 80 leave 28 cells, exactly the length of "Enter filename to write disk"; the
  // rest of the prompt goes to row 6.
  console_.MoveCursor(5, 53);
  Keys({"list.txt", kEnter});
  EXPECT_EQ(Read("Enter filename to write disk index to: "), "list.txt");
  EXPECT_EQ(RowTrimmed(screen(), 5).substr(52), "Enter filename to write disk");  // to column 80
  EXPECT_EQ(RowTrimmed(screen(), 6), " index to: ? list.txt");
  // Columns 14 and 21 hold the first and last letters of "list.txt", after 11 cells of prompt and
  // the 2 of "? ".
  EXPECT_EQ(screen().At(6, 14).foreground, 14);
  EXPECT_EQ(screen().At(6, 21).foreground, 14);
  EXPECT_EQ(Cursor(), std::make_pair(7, 1));
}

// A line that ends in column 80 leaves the cursor there while it is edited
// (no scroll yet); Enter then moves one row down, scrolling only from row 24.
TEST_F(KeyboardLineTest, LineEndingInColumn80EndsOneRowDown) {
  struct Case {
    int row;       // where the prompt starts
    int line_row;  // where the line stands at the end
    std::pair<int, int> cursor;
  };
  // The prompt's 3 cells and 77 characters fill the row exactly. From row 24, Enter scrolls the
  // line up to row 23 and the cursor stays on row 24.
  for (const Case& c : {Case{1, 1, {2, 1}}, Case{24, 23, {24, 1}}}) {
    SCOPED_TRACE(c.row);
    RecordingBackend backend;
    Console console(backend, backend);
    backend.screen = &console.screen();
    console.MoveCursor(c.row, 1);
    Queue(backend, {Text(77, 'x'), kEnter});
    EXPECT_EQ(ReadKeyboardLine(console, "P"), Text(77, 'x'));
    EXPECT_EQ(backend.cursors.back(), std::make_pair(c.row, 80));
    EXPECT_EQ(RowTrimmed(console.screen(), c.line_row), "P? " + Text(77, 'x'));
    EXPECT_EQ(RowTrimmed(console.screen(), c.line_row + 1), "");
    EXPECT_EQ(std::make_pair(console.screen().row(), console.screen().column()), c.cursor);
  }
}

TEST_F(KeyboardLineTest, LongLineScrollsAndIsEditedWhereItWentTo) {
  console_.MoveCursor(25, 1);
  console_.Print("bottom");
  console_.MoveCursor(24, 1);
  // The prompt and 100 characters take 103 cells, 80 and 23. Backspace removes the last, leaving
  // 22 on the second row.
  Keys({Text(100, 'x'), kHome, "X", kEnd, kBackspace, kEnter});
  EXPECT_EQ(Read(), "X" + Text(98, 'x'));
  // The line's first row scrolled up once while typing, once more for Enter.
  EXPECT_EQ(RowTrimmed(screen(), 22), "P? X" + Text(76, 'x'));
  EXPECT_EQ(RowTrimmed(screen(), 23), Text(22, 'x'));
  EXPECT_EQ(RowTrimmed(screen(), 24), "");
  // Row 25 lies below the scrolling rows, so both scrolls leave it alone.
  EXPECT_EQ(RowTrimmed(screen(), 25), "bottom");
  EXPECT_EQ(Cursor(), std::make_pair(24, 1));
}

TEST_F(KeyboardLineTest, ErasedCellsOnTheNextRowAreBlanked) {
  // The 88 cells put 8 characters on row 2, which Esc has to blank as well.
  Keys({Text(85, 'x'), kEsc, "ok", kEnter});
  EXPECT_EQ(Read(), "ok");
  EXPECT_EQ(RowTrimmed(screen(), 1), "P? ok");
  EXPECT_EQ(RowTrimmed(screen(), 2), "");
  EXPECT_EQ(Cursor(), std::make_pair(2, 1));
}

TEST_F(KeyboardLineTest, LineErasedAfterScrollingEndsBelowThePrompt) {
  console_.MoveCursor(24, 1);
  // Typing scrolls the prompt to row 23. Once erased, the line ends on that row, so Enter reaches
  // row 24 without another scroll.
  Keys({Text(100, 'x'), kEsc, kEnter});
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(RowTrimmed(screen(), 23), "P?");
  EXPECT_EQ(RowTrimmed(screen(), 24), "");
  EXPECT_EQ(Cursor(), std::make_pair(24, 1));
}

TEST_F(KeyboardLineTest, CtrlCBreaksOff) {
  for (const Key key : {kCtrlC, kCtrlBreak}) {
    RecordingBackend backend;
    Console console(backend, backend);
    backend.Type("abc");
    // With the cursor at the start of the line, the break must still go below the line and not
    // print over "abc".
    backend.TypeKey(kHome);
    backend.TypeKey(key);
    backend.Type("more\r");
    EXPECT_EQ(ReadKeyboardLine(console, "P"), std::nullopt);
    EXPECT_EQ(RowTrimmed(console.screen(), 1), "P? abc");
    EXPECT_EQ(RowTrimmed(console.screen(), 2), "*Break*");
    EXPECT_EQ(console.screen().row(), 3);
    EXPECT_EQ(console.screen().column(), 1);
    // The four letters and Enter of "more\r" are still queued: nothing is read after the break.
    EXPECT_EQ(backend.keys_left(), 5u);
  }
}

}  // namespace
}  // namespace quiv
