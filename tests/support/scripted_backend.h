// A display and key source for tests: keys are queued in advance (or by a
// hook that runs before every poll), and every cell, colour, the cursor,
// bells and flushes stay inspectable through the console's screen.
#ifndef QUIVSORT_TESTS_SUPPORT_SCRIPTED_BACKEND_H_
#define QUIVSORT_TESTS_SUPPORT_SCRIPTED_BACKEND_H_

#include <deque>
#include <functional>
#include <string>

#include "console/display.h"
#include "console/key_source.h"

namespace quiv {

class ScriptedBackend : public Display, public KeySource {
 public:
  // Queues each byte of `bytes` as one key.
  void Type(const Text& bytes);
  // Queues one key text (one character, or 0 and a scan code).
  void TypeKey(const Text& key);
  // Queues the two-character key of a scan code.
  void TypeScan(int scan_code);
  // Queues each byte of `bytes` as one key for the waits only, as piped
  // input is: non-waiting polls never see them. Typed keys come first.
  void Pipe(const Text& bytes);
  // Queues one key text for the waits only.
  void PipeKey(const Text& key) { piped_.push_back(key); }

  // Once every queued key has been taken, the waits raise a RunTimeError
  // for `cause`, as they do when a terminal hangs up or the input fails;
  // polls keep finding no key.
  void FailWhenEmpty(const std::string& cause) { failure_ = cause; }

  // Runs before every non-waiting poll; it may queue keys.
  void set_before_poll(std::function<void()> hook) { before_poll_ = std::move(hook); }

  int bells() const { return bells_; }
  int polls() const { return polls_; }
  bool finished() const { return finished_; }
  std::size_t keys_left() const { return keys_.size() + piped_.size(); }

  void Flush(const Screen& screen) override { (void)screen; }
  void Bell(int count) override { bells_ += count; }
  void Finish(const Screen& screen) override {
    (void)screen;
    finished_ = true;
  }

  // Takes the next typed key; the empty text when none is queued.
  Text PollKey() override;
  // Takes the next typed or piped key; the empty text when none is queued,
  // or raises when FailWhenEmpty said so.
  Text WaitKey() override;

 private:
  std::deque<Text> keys_;
  std::deque<Text> piped_;
  std::function<void()> before_poll_;
  std::string failure_;
  int bells_ = 0;
  int polls_ = 0;
  bool finished_ = false;
};

}  // namespace quiv

#endif  // QUIVSORT_TESTS_SUPPORT_SCRIPTED_BACKEND_H_
