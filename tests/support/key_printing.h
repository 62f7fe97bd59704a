// How GoogleTest shows a key in a failed expectation: "key 27" for Esc,
// "key 0 59" for F1, "no key". Include it in a test that compares keys.
#ifndef QUIVSORT_TESTS_SUPPORT_KEY_PRINTING_H_
#define QUIVSORT_TESTS_SUPPORT_KEY_PRINTING_H_

#include <ostream>
#include <string>

#include "console/key.h"

namespace quiv {

inline void PrintTo(Key key, std::ostream* out) {
  *out << (key.none() ? std::string("no key") : "key " + CodesOf(key));
}

}  // namespace quiv

#endif  // QUIVSORT_TESTS_SUPPORT_KEY_PRINTING_H_
