#include "tests/support/scripted_backend.h"

#include "services/run_time_error.h"

namespace quiv {

void ScriptedBackend::Type(const Text& bytes) {
  for (char byte : bytes) keys_.push_back(Text(1, byte));
}

void ScriptedBackend::TypeKey(const Text& key) { keys_.push_back(key); }

void ScriptedBackend::TypeScan(int scan_code) {
  keys_.push_back(Text{'\0', static_cast<char>(scan_code)});
}

void ScriptedBackend::Pipe(const Text& bytes) {
  for (char byte : bytes) piped_.push_back(Text(1, byte));
}

Text ScriptedBackend::PollKey() {
  ++polls_;
  if (before_poll_) before_poll_();
  if (keys_.empty()) return Text();
  Text key = keys_.front();
  keys_.pop_front();
  return key;
}

Text ScriptedBackend::WaitKey() {
  std::deque<Text>& queue = keys_.empty() ? piped_ : keys_;
  if (queue.empty()) {
    if (!failure_.empty()) Fail(failure_);
    return Text();
  }
  Text key = queue.front();
  queue.pop_front();
  return key;
}

}  // namespace quiv
