// What the fuzz targets share: a scratch directory for the whole fuzzing
// process, and a check that stops the fuzzer with the rule that broke.
#ifndef QUIVSORT_TESTS_FUZZ_FUZZ_SUPPORT_H_
#define QUIVSORT_TESTS_FUZZ_FUZZ_SUPPORT_H_

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quiv::fuzzing {

// One directory for the whole fuzzing process, removed when it ends (the
// path is never destroyed before that).
inline const std::string& Directory() {
  static const std::string* const directory = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quivsort-fuzz.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Directory(), ignored);
    });
    return new std::string(pattern);
  }();
  return *directory;
}

// Stops the fuzzer with the line of the broken rule.
inline void CheckAt(bool condition, const char* rule, int line) {
  if (condition) return;
  std::fprintf(stderr, "broken at line %d: %s\n", line, rule);
  std::abort();
}

}  // namespace quiv::fuzzing

#define Check(condition) ::quiv::fuzzing::CheckAt((condition), #condition, __LINE__)

#endif  // QUIVSORT_TESTS_FUZZ_FUZZ_SUPPORT_H_
