#include "services/ending_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace quiv {

namespace {

// Everything the handlers read. A removal's path is written by the program
// only with its flag cleared, then published by setting the flag behind a
// signal fence, so a handler never sees a half-written path.
struct EndingState {
  volatile std::sig_atomic_t installed = 0;

  std::atomic<EndingHook> hook{nullptr};

  struct Removal {
    volatile std::sig_atomic_t armed = 0;
    char path[kMaxRemovalPathLength + 1] = {};
  };
  Removal removals[kRemovalSlots];

  // Where the fault handlers run: a fault from a stack that could not grow
  // (memory ran out) must still run the hook and remove the files.
  static constexpr std::size_t kFaultStackSize = 64 * 1024;
  alignas(16) char fault_stack[kFaultStackSize];
};

static_assert(std::atomic<EndingHook>::is_always_lock_free, "a handler reads the hook");

EndingState state;

// The signals whose default action ends the program and that come from
// outside the program's own instructions. SIGPIPE and SIGXFSZ are left out:
// they are ignored (see InstallEndingSignalHandling). SIGABRT is here
// because abort() unblocks it itself, while a SIGABRT sent from outside must
// wait like the others.
constexpr int kAsynchronousEndingSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,    SIGQUIT, SIGABRT, SIGUSR1,
    SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The faults of the program's own instructions: they cannot be held back or
// ignored (the instruction would fault again), so they are always handled
// and then passed on with their default action.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

template <typename Action>
void ForEachAsynchronousEndingSignal(Action action) {
  for (int signal_number : kAsynchronousEndingSignals) action(signal_number);
  // The real-time signals that the C library leaves to programs.
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    action(signal_number);
}

sigset_t AsynchronousEndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  ForEachAsynchronousEndingSignal([&set](int signal_number) { sigaddset(&set, signal_number); });
  return set;
}

void Unblock(int signal_number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void OnEndingSignal(int signal_number) {
  const int saved_errno = errno;
  if (const EndingHook hook = state.hook.load()) hook();
  for (const EndingState::Removal& removal : state.removals) {
    if (removal.armed) ::unlink(removal.path);
  }
  ::signal(signal_number, SIG_DFL);
  Unblock(signal_number);
  ::raise(signal_number);
  // A fault (SIGSEGV, SIGBUS, ...) comes back here only to return to the
  // faulting instruction, which now meets the default action.
  errno = saved_errno;
}

// Makes OnEndingSignal the handler of `signal_number`; `old`, when given,
// receives the action it replaced. Returns whether it did.
bool Install(int signal_number, int flags, const sigset_t& mask, struct sigaction* old = nullptr) {
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_mask = mask;
  action.sa_flags = flags;
  return ::sigaction(signal_number, &action, old) == 0;
}

}  // namespace

void SetEndingHook(EndingHook hook) { state.hook.store(hook); }

void InstallEndingSignalHandling() {
  if (state.installed) return;
  state.installed = 1;
  // While one ending signal is handled, the others wait: the handler is not
  // cut short before the hook has run and the new files are gone. A signal
  // ignored at start (as nohup leaves SIGHUP) stays ignored.
  // Each handler is set in one call that also returns the action it
  // replaces; one that replaced SIG_IGN is undone at once. The signals wait
  // meanwhile, and putting SIG_IGN back drops one that came in between, so
  // no ignored signal is ever handled: one call per signal instead of a
  // look and a set.
  const sigset_t ending = AsynchronousEndingSignals();
  sigset_t mask_at_start;
  const bool held = ::sigprocmask(SIG_BLOCK, &ending, &mask_at_start) == 0;
  ForEachAsynchronousEndingSignal([&ending](int signal_number) {
    struct sigaction old {};
    if (Install(signal_number, 0, ending, &old) && old.sa_handler == SIG_IGN) {
      ::sigaction(signal_number, &old, nullptr);
    }
  });
  if (held) ::sigprocmask(SIG_SETMASK, &mask_at_start, nullptr);
  stack_t fault_stack{};
  fault_stack.ss_sp = state.fault_stack;
  fault_stack.ss_size = sizeof state.fault_stack;
  const int on_stack = ::sigaltstack(&fault_stack, nullptr) == 0 ? SA_ONSTACK : 0;
  for (int signal_number : kFaultSignals) Install(signal_number, on_stack, ending);
  // A write to a pipe whose reader is gone, or past the file size limit,
  // would end the program with a new file left behind; ignored, the write
  // fails instead and the failure takes its ordinary way.
  for (int signal_number : {SIGPIPE, SIGXFSZ}) ::signal(signal_number, SIG_IGN);
}

bool SetFileToRemoveOnSignal(RemovalSlot slot, const char* path) {
  EndingState::Removal& removal = state.removals[static_cast<int>(slot)];
  removal.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::size_t length = std::strlen(path);
  if (length > kMaxRemovalPathLength) return false;
  std::memcpy(removal.path, path, length + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  removal.armed = 1;
  return true;
}

void ClearFileToRemoveOnSignal(RemovalSlot slot) {
  state.removals[static_cast<int>(slot)].armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

EndingSignalsHeld::EndingSignalsHeld() {
  // The fault signals too: sent from outside with kill, they would
  // otherwise fall between a file and its naming for removal. A real fault
  // in the few calls held is delivered by the kernel all the same.
  sigset_t ending = AsynchronousEndingSignals();
  for (int signal_number : kFaultSignals) sigaddset(&ending, signal_number);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &ending, &previous);
  static_assert(sizeof previous <= sizeof previous_, "the held state holds the signal mask");
  std::memcpy(previous_, &previous, sizeof previous);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  sigset_t previous;
  std::memcpy(&previous, previous_, sizeof previous);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace quiv
