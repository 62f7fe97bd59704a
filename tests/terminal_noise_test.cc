// Random bytes and escape-sequence fragments typed at the terminal, from a
// seeded generator so that every run types the same: the key decoder turns
// any of them into well-formed keys, the keyboard line takes any keys
// without a crash, keeps its answer to 255 bytes and the cursor on the
// screen, and a listing whose prompt gets such an answer ends by one of the
// program's own ways with the catalogue file unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"
#include "services/file_system.h"
#include "services/keyboard_line.h"
#include "tests/in_process_program.h"
#include "tests/support/scripted_backend.h"
#include "tests/test_files.h"

namespace quiv::testing {
namespace {

// Bytes as a terminal might send them, broken sequences included. A line
// end and Ctrl-C come only rarely, so that lines grow long.
std::string Noise(std::mt19937& random, std::size_t pieces) {
  // clang-format off
  static const std::vector<std::string> kPieces = {
      "\x1b",  "\x1b[", "\x1bO", "\x1b[1;5", "\x1b[2~", "\x1b[3~", "\x1b[D", "\x1b[C", "\x1b[H",
      "\x1b[F", "\x1b[A", "\x1bOP", "\x1b[15~", "\x1b[24~", "\x1b[1;5D", "\x1b[1;5C", "\x1b[200~",
      "[",     ";",     "~",     "0",       "9",      "\x7f",   "\x08",   "\t",     "\xc3",
      "\xa9",  "\xe2\x96\x91", "\xf0\x9f\x98", "\x80", "\xff", "\"", ",", " ", "a", "Z"};
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string bytes;
  for (std::size_t i = 0; i < pieces; ++i) {
    const int roll = percent(random);
    if (roll < 40) {
      bytes.push_back(static_cast<char>(byte(random)));
    } else {
      bytes += kPieces[piece(random)];
    }
  }
  return bytes;
}

// The keys the decoder makes of `bytes`, fed in reads of random length with
// a pause after some of them.
std::vector<Key> Decode(std::mt19937& random, const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  auto take = [&] {
    while (std::optional<Key> key = decoder.Next()) {
      EXPECT_FALSE(key->none()) << "a decoded key that is no key";
      keys.push_back(*key);
    }
  };
  // clang-format on
  std::uniform_int_distribution<std::size_t> length(1, 9);
  std::uniform_int_distribution<int> percent(0, 99);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min(length(random), bytes.size() - at);
    decoder.Feed(std::string_view(bytes).substr(at, n));
    at += n;
    take();
    if (percent(random) < 30) {
      decoder.Expire();
      take();
    }
  }
  decoder.Expire();
  take();
  EXPECT_FALSE(decoder.HoldsPartial());
  return keys;
}

TEST(TerminalNoiseTest, AnyBytesMakeWellFormedKeysAndAnyKeysABoundedAnswer) {
  std::mt19937 random(20240611);
  int answers = 0, breaks = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<Key> keys = Decode(random, Noise(random, 50 + round * 3));
    ScriptedBackend backend;
    for (const Key key : keys) backend.TypeKey(key);
    Console console(backend, backend);
    console.ClearScreen();
    console.MoveCursor(1 + round % 25, 1 + round % 80);
    std::optional<Text> answer;
    ASSERT_NO_THROW(answer = ReadKeyboardLine(console, "Enter filename to write disk index to: "));
    if (answer) {
      ++answers;
      EXPECT_LE(answer->size(), kMaxKeyboardLine);
    } else {
      ++breaks;
    }
    EXPECT_GE(console.screen().row(), 1);
    EXPECT_LE(console.screen().row(), 25);
    EXPECT_GE(console.screen().column(), 1);
    EXPECT_LE(console.screen().column(), 80);
  }
  // The noise reaches both ends of the line.
  EXPECT_GT(answers, 0);
  EXPECT_GT(breaks, 0);
}

TEST(TerminalNoiseTest, ANoisyAnswerToTheListingPromptChangesNoCatalogue) {
  std::vector<std::string> records = {MarkedHeader()};
  for (int i = 0; i < 12; ++i)
    records.push_back(DataRecord("R" + std::to_string(i), "", std::to_string(i)));
  const std::string original = CatalogueBytes(records);

  std::mt19937 random(7);
  int finished = 0, refused = 0, broken = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", original);
    // No slash is typed, so that whatever name results lies in the scratch
    // directory.
    std::vector<Key> keys;
    for (const Key key : Decode(random, Noise(random, 30))) {
      if (key != Key::Character('/')) keys.push_back(key);
    }
    keys.push_back(keys::kEnter);
    ScriptedBackend backend;
    for (const Key key : keys) backend.PipeKey(key);
    Console console(backend, backend);
    HostFileSystem file_system;
    const int exit_code =
        RunProgramIn(dir.path(), console, file_system, {"volmark.dat", "\u2591-\u2591"});
    ASSERT_GE(exit_code, 0);

    EXPECT_TRUE(exit_code == 0 || exit_code == 1 || exit_code == 130) << "exit code " << exit_code;
    exit_code == 0 ? ++finished : exit_code == 1 ? ++refused : ++broken;
    EXPECT_EQ(ReadFile(dir / "volmark.dat"), original);
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      (void)entry;
      ++entries;
    }
    EXPECT_LE(entries, 2u) << "the catalogue and at most one listing";
  }
  // The noise reaches a written listing, a refused name and a break.
  EXPECT_GT(finished, 0);
  EXPECT_GT(refused, 0);
  EXPECT_GT(broken, 0);
}

}  // namespace
}  // namespace quiv::testing
