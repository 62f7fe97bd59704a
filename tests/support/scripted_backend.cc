/*
 * Hands out scripted keys: polls look only at the typed queue, while waits fall through both key
 * queues to bytes pulled from NextByte.
 */
#include "tests/support/scripted_backend.h"

namespace quiv {

void ScriptedBackend::Type(const Text& bytes) {
  for (char byte : bytes) typed_.push_back(ByteKey(static_cast<std::uint8_t>(byte)));
}

int ScriptedBackend::Bytes::NextByte(std::string* cause) {
  if (bytes_.empty()) {
    if (failure_.empty()) return kEnded;
    *cause = failure_;
    return kFailed;
  }
  // Unsigned, so that FFh returns 255, not -1 where char is signed.
  const auto byte = static_cast<unsigned char>(bytes_.front());
  bytes_.pop_front();
  return byte;
}

Key ScriptedBackend::PollKey() {
  ++polls_;
  // Runs before the empty check, so this same poll finds keys it queues.
  if (before_poll_) before_poll_();
  if (typed_.empty()) return Key();
  const Key key = typed_.front();
  typed_.pop_front();
  return key;
}

Key ScriptedBackend::TakeQueued() {
  // Chosen anew each call: keys typed between waits overtake piped ones.
  std::deque<Key>& queue = typed_.empty() ? piped_keys_ : typed_;
  if (queue.empty()) return Key();
  const Key key = queue.front();
  queue.pop_front();
  return key;
}

Key ScriptedBackend::WaitKey() {
  const Key key = TakeQueued();
  return key.none() ? piped_.WaitKey() : key;
}

Key ScriptedBackend::WaitLineKey() {
  const Key key = TakeQueued();
  return key.none() ? piped_.WaitLineKey() : key;
}

}  // namespace quiv
