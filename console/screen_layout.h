// Where the program's messages stand on the screen and in which colours:
// the rows that the jobs move the cursor to, and the colours they set. The
// texts themselves belong to the jobs; everything not named here follows
// from where the previous output left the cursor.
#ifndef QUIVSORT_CONSOLE_SCREEN_LAYOUT_H_
#define QUIVSORT_CONSOLE_SCREEN_LAYOUT_H_

#include <cstddef>

#include "services/text.h"

namespace quiv {

// The colours of the 16-colour text screen that the program uses.
enum Colour : int {
  kLightGrey = 7,
  kLightGreen = 10,
  kLightCyan = 11,
  kYellow = 14,
  kWhite = 15,
};

// The banner and the command tail, from row 1.
inline constexpr int kBannerColour = kLightGreen;
// The catalogue check's messages about a file that is not found or not
// usable, and the loading message.
inline constexpr int kNotFoundColour = kWhite;
inline constexpr int kTooShortColour = kYellow;
inline constexpr int kLoadingColour = kWhite;

// "Loading Approx. N Records..." and the loading meter.
inline constexpr int kLoadingRow = 5;

// The sort: "Now re-writing sorted file..." and the rewrite meter.
inline constexpr int kRewriteRow = 9;
inline constexpr int kRewriteColour = kWhite;
// The report of each record left out as deleted, and the running total.
inline constexpr int kDeletedRecordRow = 15;
inline constexpr int kDeletedTotalRow = 18;

// The listing: its notice, the two rules that frame the record being
// written, and that record.
inline constexpr int kListingNoticeRow = 13;
inline constexpr int kListingNoticeColour = kYellow;
inline constexpr int kUpperRuleRow = 9;
inline constexpr int kListedRecordRow = 10;
inline constexpr int kLowerRuleRow = 11;
inline constexpr int kRuleColour = kLightCyan;
inline constexpr int kRuleLength = 78;  // cells of each rule, from column 1
inline constexpr int kListedRecordColour = kLightGrey;

// A whole name takes at most kShownNameCells cells where the screen shows
// it, in row 2's command tail and in the copy's line (which it then fills
// to column 80); a longer one is shown as "..." and its last kShownNameEnd
// characters, so that every row keeps its text.
inline constexpr std::size_t kShownNameCells = 26;
inline constexpr std::size_t kShownNameEnd = 23;
inline constexpr const char* kShownNameCut = "...";

// `name` (code page 437) as the screen shows a whole name.
inline Text FitShownName(const Text& name) {
  if (name.size() <= kShownNameCells) return name;
  return kShownNameCut + name.substr(name.size() - kShownNameEnd);
}

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_SCREEN_LAYOUT_H_
