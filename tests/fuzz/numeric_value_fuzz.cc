// Fuzz target: the numeric value of an arbitrary text. It never crashes, a
// value it returns is finite, and the only failure it may raise is a
// RunTimeError (a magnitude beyond the double range, a type mark the number
// does not fit). The amount field and the band code of every catalogue
// record go through here.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "services/numeric_value.h"
#include "services/run_time_error.h"
#include "services/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > quiv::kMaxTextLength) return 0;
  const quiv::Text text(reinterpret_cast<const char*>(data), size);
  try {
    const double value = quiv::NumericValue(text);
    if (!std::isfinite(value)) std::abort();
  } catch (const quiv::RunTimeError&) {
    // A refused number is the program's ordinary failure.
  }
  // The fields the runs read are short parts of a record: the same rules on
  // every 9- and 3-byte window must hold as well.
  for (std::size_t width : {std::size_t{9}, std::size_t{3}}) {
    for (std::size_t start = 0; start + width <= size && start < 64; ++start) {
      try {
        const double value = quiv::NumericValue(text.substr(start, width));
        if (!std::isfinite(value)) std::abort();
      } catch (const quiv::RunTimeError&) {
      }
    }
  }
  return 0;
}
