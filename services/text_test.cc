/*
 * Pins the text operations at their edges: the longest length, the first and last positions, zero
 * and negative counts, and empty texts. Expected failures are checked as RunTimeError, and for
 * replacing in place the variable is compared afterwards to show it kept its bytes. Bytes from 80h
 * up and embedded zero bytes appear as well, since the operations work on bytes and not on C
 * strings.
 */
#include "services/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "services/run_time_error.h"

namespace quiv {
namespace {

// Turns the whole field into a string, so that a comparison covers the padding too.
std::string FieldString(const std::array<std::uint8_t, 12>& field) {
  return std::string(field.begin(), field.end());
}

TEST(TextTest, LengthAndJoin) {
  EXPECT_EQ(TextLength(""), 0);
  EXPECT_EQ(TextLength("ABC"), 3);
  EXPECT_EQ(Join("AB", "CD"), "ABCD");
  EXPECT_EQ(Join("", ""), "");
}

TEST(TextTest, JoinBeyondTheLongestTextFails) {
  const Text half(16384, 'x');
  // 16384 + 16383 is exactly 32767; joining two halves gives 32768, one byte too many.
  EXPECT_EQ(TextLength(Join(half, Text(16383, 'y'))), 32767);
  EXPECT_THROW(Join(half, half), RunTimeError);
  EXPECT_THROW(CheckTextLength(32768), RunTimeError);
}

TEST(TextTest, LeftAndMiddleParts) {
  EXPECT_EQ(LeftPart("ABC", 0), "");
  EXPECT_EQ(LeftPart("ABC", 2), "AB");
  EXPECT_EQ(LeftPart("ABC", 3), "ABC");
  EXPECT_EQ(LeftPart("ABC", 9), "ABC");
  EXPECT_THROW(LeftPart("ABC", -1), RunTimeError);

  EXPECT_EQ(MiddlePart("ABC", 2, 10), "BC");
  EXPECT_EQ(MiddlePart("ABC", 2, 1), "B");
  EXPECT_EQ(MiddlePart("ABC", 3, 0), "");
  // Position 4 is just past the last byte and gives an empty text, as does any later one.
  EXPECT_EQ(MiddlePart("ABC", 4, 2), "");
  EXPECT_EQ(MiddlePart("ABC", 5, 2), "");
  EXPECT_EQ(MiddlePart("", 1, 1), "");
  EXPECT_THROW(MiddlePart("ABC", 0, 2), RunTimeError);
  // The negative count raises although position 5 alone would give an empty text.
  EXPECT_THROW(MiddlePart("ABC", 5, -1), RunTimeError);
}

TEST(TextTest, ReplaceInPlaceKeepsTheLength) {
  Text record(78, ' ');
  const Text replacement(44, 'R');
  // From offset 32 there is room for 46 bytes, so the replacement's 44 is the smallest limit,
  // ahead of the count of 45, and two blanks remain at the end.
  ReplaceInPlace(record, 33, 45, replacement);
  EXPECT_EQ(record, Text(32, ' ') + Text(44, 'R') + Text(2, ' '));

  Text short_room = "ABCDE";
  ReplaceInPlace(short_room, 4, 10, "xyz");
  EXPECT_EQ(short_room, "ABCxy");
  ReplaceInPlace(short_room, 1, 1, "123");
  EXPECT_EQ(short_room, "1BCxy");
  ReplaceInPlace(short_room, 2, 0, "zz");
  EXPECT_EQ(short_room, "1BCxy");
}

TEST(TextTest, ReplaceInPlaceFailuresLeaveTheVariable) {
  Text record(78, ' ');
  ReplaceInPlace(record, 16, 1, "");
  EXPECT_EQ(record, Text(78, ' '));
  // Position 79 is offset 78, equal to the length, so there is no byte to overwrite.
  EXPECT_THROW(ReplaceInPlace(record, 79, 1, "X"), RunTimeError);
  EXPECT_THROW(ReplaceInPlace(record, 0, 1, "X"), RunTimeError);
  EXPECT_THROW(ReplaceInPlace(record, 1, -1, "X"), RunTimeError);
  EXPECT_EQ(record, Text(78, ' '));
  Text empty;
  // An empty variable has no valid start, so even a count of 0 raises.
  EXPECT_THROW(ReplaceInPlace(empty, 1, 0, ""), RunTimeError);
  EXPECT_EQ(empty, "");
}

TEST(TextTest, Find) {
  Text record(78, 'x');
  // The pattern covers positions 70 to 72, behind 69 other bytes.
  ReplaceInPlace(record, 70, 3, "\xb0\xb0\xb0");
  EXPECT_EQ(Find(record, "\xb0\xb0\xb0"), 70);
  EXPECT_EQ(Find("ABC", ""), 1);
  EXPECT_EQ(Find("", ""), 0);
  EXPECT_EQ(Find("", "A"), 0);
  EXPECT_EQ(Find("ABCABC", "CA"), 3);
  EXPECT_EQ(Find("ABC", "abc"), 0);
  EXPECT_EQ(Find("AB", "ABC"), 0);
}

TEST(TextTest, TrimsRemoveOnlyBlanks) {
  EXPECT_EQ(TrimLeadingBlanks("\tX"), "\tX");
  EXPECT_EQ(TrimLeadingBlanks("  A B "), "A B ");
  EXPECT_EQ(TrimLeadingBlanks("   "), "");
  EXPECT_EQ(TrimLeadingBlanks(""), "");
  EXPECT_EQ(TrimTrailingBlanks("AB  "), "AB");
  EXPECT_EQ(TrimTrailingBlanks(" A B"), " A B");
  EXPECT_EQ(TrimTrailingBlanks("AB\t"), "AB\t");
  // The length is given because a plain literal would end at the zero byte, which counts as
  // non-blank and stops the trim.
  EXPECT_EQ(TrimTrailingBlanks(Text("AB\0", 3)), Text("AB\0", 3));
  EXPECT_EQ(TrimTrailingBlanks("   "), "");
}

TEST(TextTest, BlankRun) {
  EXPECT_EQ(BlankRun(0), "");
  EXPECT_EQ(BlankRun(3), "   ");
  EXPECT_EQ(TextLength(BlankRun(32767)), 32767);
  EXPECT_THROW(BlankRun(-1), RunTimeError);
}

TEST(TextTest, AsciiCaseMapsOnlyTheLettersAToZ) {
  // Every byte: only a-z and A-Z move, the code page's own letters (80h up)
  // and the neighbours of the ranges ("@[`{") stay.
  for (int code = 0; code < 256; ++code) {
    // The ranges below are tested on the int, so they don't depend on whether char is signed;
    // upper and lower case lie 32 apart.
    const char c = static_cast<char>(code);
    const bool lower = code >= 'a' && code <= 'z';
    const bool upper = code >= 'A' && code <= 'Z';
    EXPECT_EQ(AsciiUpper(c), lower ? static_cast<char>(code - 32) : c) << code;
    EXPECT_EQ(AsciiLower(c), upper ? static_cast<char>(code + 32) : c) << code;
  }
  EXPECT_EQ(AsciiUpper("volmark.dat \x84\xB0-\xB0"), "VOLMARK.DAT \x84\xB0-\xB0");
  EXPECT_EQ(AsciiLower("CoPy@[`{"), "copy@[`{");
  EXPECT_EQ(AsciiUpper(Text("a\0z", 3)), Text("A\0Z", 3));
}

TEST(TextTest, FixedFieldCopyPadsOrCuts) {
  std::array<std::uint8_t, 12> field{};
  FixedFieldCopy("ABC", field);
  EXPECT_EQ(FieldString(field), "ABC         ");
  FixedFieldCopy("ABCDEFGHIJKLMNOPQRST", field);
  EXPECT_EQ(FieldString(field), "ABCDEFGHIJKL");
  // The field still holds the letters of the previous copy, so this shows that an empty text
  // overwrites all 12 bytes with blanks.
  FixedFieldCopy("", field);
  EXPECT_EQ(FieldString(field), "            ");
  FixedFieldCopy("\xb0\xff", field);
  // Bytes above 7Fh must arrive with the same bits, read here as unsigned values.
  EXPECT_EQ(field[0], 0xB0);
  EXPECT_EQ(field[1], 0xFF);
}

}  // namespace
}  // namespace quiv
