#include "console/screen.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "services/run_time_error.h"

namespace quiv {

namespace {

bool InTextArea(int row) { return row >= 1 && row <= Screen::kTextAreaRows; }

// The bytes that printing acts on instead of showing them as glyphs.
enum ControlCode : std::uint8_t {
  kBell = 7,
  kTab = 9,
  kLineFeed = 10,
  kHome = 11,
  kFormFeed = 12,
  kCarriageReturn = 13,
  kCursorRight = 28,
  kCursorLeft = 29,
  kCursorUp = 30,
  kCursorDown = 31,
};

// The control codes as a mask: bit n stands for byte n.
constexpr std::uint32_t kControlCodeBits =
    (1u << kBell) | (1u << kTab) | (1u << kLineFeed) | (1u << kHome) | (1u << kFormFeed) |
    (1u << kCarriageReturn) | (1u << kCursorRight) | (1u << kCursorLeft) | (1u << kCursorUp) |
    (1u << kCursorDown);
constexpr int kControlCodeRange = 32;

bool IsControlCode(std::uint8_t byte) {
  // The range test must come first: shifting a 32-bit value by 32 or more is undefined.
  return byte < kControlCodeRange && ((kControlCodeBits >> byte) & 1u) != 0;
}

// Tab stops stand every eight columns.
constexpr int kTabWidth = 8;

// Whether a byte of the block of kBlockBytes at `bytes` lies below
// kControlCodeRange, where all the control codes lie: most texts have none,
// and a block is looked at in a few instructions.
#ifdef __SSE2__
constexpr std::size_t kBlockBytes = 16;
bool AnyLowByte(const char* bytes) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i highest_low = _mm_set1_epi8(kControlCodeRange - 1);
  // A byte is low exactly where the smaller of it and 1Fh is itself.
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, highest_low), block);
  return _mm_movemask_epi8(low) != 0;
}
// Whether any of the `count` (at least kBlockBytes) bytes at `bytes` lies
// below kControlCodeRange: the smallest byte of each place in the blocks,
// the last block overlapping the one before, looked at once.
bool AnyLowByteIn(const char* bytes, std::size_t count) {
  __m128i smallest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + count - kBlockBytes));
  for (std::size_t at = 0; at + kBlockBytes < count; at += kBlockBytes) {
    smallest =
        _mm_min_epu8(smallest, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)));
  }
  const __m128i highest_low = _mm_set1_epi8(kControlCodeRange - 1);
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(smallest, highest_low), smallest);
  return _mm_movemask_epi8(low) != 0;
}
#else
constexpr std::size_t kBlockBytes = sizeof(std::uint64_t);
bool AnyLowByte(const char* bytes) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  // A high bit where a byte lies below kControlCodeRange (at least at the
  // first such byte).
  return ((word - kEachByte * kControlCodeRange) & ~word & kHighBits) != 0;
}
// Whether any of the `count` (at least kBlockBytes) bytes at `bytes` lies
// below kControlCodeRange, a block at a time, the last block overlapping
// the one before.
bool AnyLowByteIn(const char* bytes, std::size_t count) {
  for (std::size_t at = 0; at + kBlockBytes < count; at += kBlockBytes) {
    if (AnyLowByte(bytes + at)) return true;
  }
  return AnyLowByte(bytes + count - kBlockBytes);
}
#endif

// The number of leading bytes of the `count` at `bytes` that are no control
// code: glyphs. Taken a block at a time while no byte is low.
std::size_t GlyphRun(const char* bytes, std::size_t count) {
  std::size_t run = 0;
  while (run + kBlockBytes <= count && !AnyLowByte(bytes + run)) run += kBlockBytes;
  // The last bytes of a run of blocks without one, as a last block that
  // overlaps the one before.
  if (run >= kBlockBytes && run < count && run + kBlockBytes > count &&
      !AnyLowByte(bytes + count - kBlockBytes)) {
    return count;
  }
  while (run < count && !IsControlCode(static_cast<std::uint8_t>(bytes[run]))) ++run;
  return run;
}

}  // namespace

Screen::Screen() { BlankCells(0, kCells); }

bool Screen::HoldsGlyphsAlone(std::string_view item) {
  // Most items have no byte below 20h at all, which a look at the smallest
  // byte of each place tells; a low byte may still be a glyph.
  if (item.size() >= kBlockBytes && !AnyLowByteIn(item.data(), item.size())) return true;
  return GlyphRun(item.data(), item.size()) == item.size();
}

void Screen::Clear() {
  BlankCells(0, kCells);
  row_ = 1;
  column_ = 1;
}

// Only the low four bits count: 16 becomes 0.
void Screen::SetColour(int foreground) { foreground_ = foreground & 15; }

void Screen::FailOutOfRange() { Fail("cursor position out of range"); }

void Screen::Print(std::string_view item) {
  // As good as every item: glyphs alone that fit the rest of the row, which
  // the rules below write as one run.
  if (column_ <= kColumns && item.size() <= static_cast<std::size_t>(kColumns + 1 - column_) &&
      GlyphRun(item.data(), item.size()) == item.size()) {
    if (!item.empty()) PutGlyphs(item.data(), item.size());
    return;
  }
  const int left = kColumns + 1 - column_;
  if (static_cast<long>(item.size()) > left && column_ != 1) LineEnd();
  const std::size_t size = item.size();
  std::size_t next = 0;
  while (next < size) {
    const auto byte = static_cast<std::uint8_t>(item[next]);
    if (IsControlCode(byte)) {
      Control(byte);
      ++next;
      continue;
    }
    // The glyphs up to the next control code or the end of the row, each
    // cell written as PutGlyph writes it.
    if (column_ > kColumns) LineEnd();
    const std::size_t room = static_cast<std::size_t>(kColumns + 1 - column_);
    const std::size_t run = GlyphRun(item.data() + next, std::min(room, size - next));
    PutGlyphs(item.data() + next, run);
    next += run;
  }
}

void Screen::PutGlyph(std::uint8_t byte) {
  if (column_ > kColumns) LineEnd();
  PutGlyphs(reinterpret_cast<const char*>(&byte), 1);
}

void Screen::PutGlyphs(const char* glyphs, std::size_t count) {
  const std::size_t at = Index(row_, column_);
  std::memcpy(bytes_.data() + at, glyphs, count);
  std::memset(foregrounds_.data() + at, foreground_, count);
  column_ += static_cast<int>(count);
}

void Screen::Control(std::uint8_t byte) {
  switch (byte) {
    case kBell:
      ++bells_;
      break;
    case kTab:
      // Writes at least one blank: column 1 goes to 9, and 9 to 17. From column 73 it fills the
      // row and stops at 81.
      do {
        PutGlyph(' ');
      } while ((column_ - 1) % kTabWidth != 0);
      break;
    case kLineFeed:
    case kCarriageReturn:
      LineEnd();
      break;
    case kHome:
      row_ = 1;
      column_ = 1;
      break;
    case kFormFeed:
      Clear();
      break;
    case kCursorRight:
      if (column_ < kColumns) {
        ++column_;
      } else if (InTextArea(row_ + 1)) {
        ++row_;
        column_ = 1;
      }
      break;
    case kCursorLeft:
      if (column_ > kColumns) {
        column_ = kColumns;
      } else if (column_ > 1) {
        --column_;
      } else if (InTextArea(row_ - 1)) {
        --row_;
        column_ = kColumns;
      }
      break;
    case kCursorUp:
      // Row 25 can be left upwards, but cursor down never enters it from row 24.
      if (InTextArea(row_ - 1)) --row_;
      break;
    case kCursorDown:
      if (InTextArea(row_ + 1)) ++row_;
      break;
    default:
      break;
  }
}

void Screen::LineEnd() {
  column_ = 1;
  if (row_ <= kTextAreaRows - 1) {
    ++row_;
  } else {
    ScrollTextArea();
    row_ = kTextAreaRows;
  }
}

void Screen::ScrollTextArea() {
  constexpr std::size_t kRow = kColumns;
  constexpr std::size_t kMoved = (kTextAreaRows - 1) * kRow;
  for (std::uint8_t* plane : {bytes_.data(), foregrounds_.data()}) {
    std::memmove(plane, plane + kRow, kMoved);
  }
  BlankCells(kMoved, kRow);
}

void Screen::BlankCells(std::size_t from, std::size_t count) {
  std::memset(bytes_.data() + from, kBlank, count);
  std::memset(foregrounds_.data() + from, foreground_, count);
}

}  // namespace quiv
