/*
 * Turns a screen cell into a glyph and a packed colour attribute, masking each colour first so
 * that neither can spill into the other's bits.
 */
#include "console/console_cell.h"

#include "services/code_page.h"

namespace quiv {

namespace {

constexpr std::uint16_t kForegroundBits = 0x0F;
constexpr std::uint16_t kBackgroundBits = 0x07;
constexpr int kBackgroundShift = 4;

}  // namespace

ConsoleCell ConsoleCellOf(const Cell& cell) {
  const std::uint16_t foreground = cell.foreground & kForegroundBits;
  const std::uint16_t background = cell.background & kBackgroundBits;
  // Foreground 14 on background 4 gives 0x0E | 0x40 = 0x4E.
  return ConsoleCell{static_cast<char16_t>(GlyphOf(cell.byte)),
                     static_cast<std::uint16_t>(foreground | background << kBackgroundShift)};
}

}  // namespace quiv
