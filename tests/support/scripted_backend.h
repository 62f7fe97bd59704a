// A display and key source for tests: keys are queued in advance (or by a
// hook that runs before every poll), and every cell, colour, the cursor,
// bells and flushes stay inspectable through the console's screen. Piped
// bytes go through the same conversion into keys as a real pipe's.
#ifndef QUIVSORT_TESTS_SUPPORT_SCRIPTED_BACKEND_H_
#define QUIVSORT_TESTS_SUPPORT_SCRIPTED_BACKEND_H_

#include <deque>
#include <functional>
#include <string>

#include "console/display.h"
#include "console/key_source.h"
#include "console/piped_keys.h"

namespace quiv {

class ScriptedBackend : public Display, public KeySource {
 public:
  ScriptedBackend() = default;
  ScriptedBackend(const ScriptedBackend&) = delete;
  ScriptedBackend& operator=(const ScriptedBackend&) = delete;

  // Queues each byte of `bytes` as one typed key, the key ByteKey gives it.
  // Typed keys are seen by polls and waits alike.
  void Type(const Text& bytes);
  // Queues one typed key.
  void TypeKey(Key key) { typed_.push_back(key); }
  // Queues `bytes` as piped input: for the waits only (non-waiting polls
  // never see them), turned into keys exactly as PipedKeys turns a pipe's
  // bytes.
  void Pipe(const Text& bytes) { piped_bytes_.Append(bytes); }
  // Queues one key for the waits only, as it is. The waits take typed keys
  // first, then keys queued by PipeKey, then piped bytes.
  void PipeKey(Key key) { piped_keys_.push_back(key); }

  // Once every queued key has been taken, the waits raise a RunTimeError
  // for `cause`, as they do when a terminal hangs up or the input fails;
  // polls keep finding no key.
  void FailWhenEmpty(const std::string& cause) { piped_bytes_.FailWhenEmpty(cause); }

  // Runs before every non-waiting poll; it may queue keys.
  void set_before_poll(std::function<void()> hook) { before_poll_ = std::move(hook); }

  int bells() const { return bells_; }
  int polls() const { return polls_; }
  bool finished() const { return finished_; }
  // The queued keys not yet taken and the piped bytes not yet read (the byte
  // that the keyboard line reads ahead after a carriage return counts as
  // read).
  std::size_t keys_left() const { return typed_.size() + piped_keys_.size() + piped_bytes_.left(); }

  void Flush(const Screen& screen) override { (void)screen; }
  void Bell(int count) override { bells_ += count; }
  void Finish(const Screen& screen) override {
    (void)screen;
    finished_ = true;
  }

  // Takes the next typed key; no key when none is queued.
  Key PollKey() override;
  // Takes the next typed or piped key; no key when none is queued, or
  // raises when FailWhenEmpty said so.
  Key WaitKey() override;
  // As WaitKey, with piped bytes read as the keyboard line reads a pipe.
  Key WaitLineKey() override;

 private:
  // Piped bytes, in memory.
  class Bytes : public ByteSource {
   public:
    void Append(const Text& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void FailWhenEmpty(const std::string& cause) { failure_ = cause; }
    std::size_t left() const { return bytes_.size(); }
    int NextByte(std::string* cause) override;

   private:
    std::deque<char> bytes_;
    std::string failure_;
  };

  // The next typed key, else the next key queued by PipeKey; no key when
  // neither waits.
  Key TakeQueued();

  std::deque<Key> typed_;
  std::deque<Key> piped_keys_;
  Bytes piped_bytes_;
  PipedKeys piped_{piped_bytes_};
  std::function<void()> before_poll_;
  int bells_ = 0;
  int polls_ = 0;
  bool finished_ = false;
};

}  // namespace quiv

#endif  // QUIVSORT_TESTS_SUPPORT_SCRIPTED_BACKEND_H_
