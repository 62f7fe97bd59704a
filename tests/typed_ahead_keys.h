// Keys typed ahead of the program, as piped input gives them: the key waits
// and the keyboard line take them in order, the polls for Esc while loading
// and listing find none. For runs whose keys are meant for the prompt.
#ifndef QUIVSORT_TESTS_TYPED_AHEAD_KEYS_H_
#define QUIVSORT_TESTS_TYPED_AHEAD_KEYS_H_

#include <cstddef>
#include <utility>
#include <vector>

#include "console/key_source.h"
#include "services/text.h"

namespace quiv::testing {

class TypedAheadKeys : public KeySource {
 public:
  TypedAheadKeys() = default;
  // Each byte of `bytes` one key.
  explicit TypedAheadKeys(const Text& bytes) {
    for (char byte : bytes) keys_.push_back(Text(1, byte));
  }
  explicit TypedAheadKeys(std::vector<Text> keys) : keys_(std::move(keys)) {}

  Text PollKey() override { return Text(); }
  Text WaitKey() override { return next_ < keys_.size() ? keys_[next_++] : Text(); }

 private:
  std::vector<Text> keys_;
  std::size_t next_ = 0;
};

}  // namespace quiv::testing

#endif  // QUIVSORT_TESTS_TYPED_AHEAD_KEYS_H_
