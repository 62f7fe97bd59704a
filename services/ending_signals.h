// What happens when a signal ends the run: the new files of an unfinished
// run are removed, a hook of the program's (the console gives the terminal
// back) runs first, and the program ends by that same signal. Nothing else
// is written.
//
// Guarantees, once InstallEndingSignalHandling() has run:
// - Every signal from outside whose default action ends the program (SIGINT,
//   SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
//   SIGPROF, SIGXCPU, SIGIO, SIGSTKFLT, SIGPWR and the real-time signals):
//   the ending hook runs, the files to remove (those set) are removed, and
//   the program ends by that same signal. A signal ignored at start stays
//   ignored.
// - The faults SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGSYS: the same,
//   then the signal is passed on with its default action (core dump and all),
//   also from a stack that could not grow.
// - SIGPIPE and SIGXFSZ are ignored: a write to a pipe with no reader or past
//   the file size limit fails with an error, which the program reports as any
//   failed write, instead of ending it.
// The handlers use only async-signal-safe calls. With the console's signal
// handling (console/host_session.h), this is the one place of the program
// with state of its own outside any object: signal handlers need it.
#ifndef QUIVSORT_SERVICES_ENDING_SIGNALS_H_
#define QUIVSORT_SERVICES_ENDING_SIGNALS_H_

#include <cstddef>

namespace quiv {

// A function that an ending signal runs before the files are removed. It
// must be async-signal-safe and must not return by a jump.
using EndingHook = void (*)();

// Makes `hook` the one that ending signals run (nullptr: none). May be
// called at any time; a signal sees either the old hook or the new one.
void SetEndingHook(EndingHook hook);

// Installs the handling described above; calling it again does nothing.
void InstallEndingSignalHandling();

// The longest path (bytes, without the terminating zero) that
// SetFileToRemoveOnSignal accepts.
inline constexpr std::size_t kMaxRemovalPathLength = 4095;

// The files that a signal ending the program removes: the new backup and the
// new catalogue of an unfinished run, one place each.
enum class RemovalSlot { kBackup, kCatalogue, kCount };
inline constexpr int kRemovalSlots = static_cast<int>(RemovalSlot::kCount);

// Names the file in `slot` that a signal ending the program removes.
// Replaces any file named there before. Returns false, naming none, when
// `path` is longer than kMaxRemovalPathLength.
bool SetFileToRemoveOnSignal(RemovalSlot slot, const char* path);

// No file in `slot` is to be removed any more (it is in place or gone).
void ClearFileToRemoveOnSignal(RemovalSlot slot);

// Holds every ending signal back while it lives, so that a file and its
// naming for removal come and go together; a signal that arrives meanwhile
// is delivered when the object goes. The faults are held too, for when they
// are sent from outside; a real fault while they are held cannot wait, and
// the kernel ends the program by it at once.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  // What the host needs to let the held signals go (on POSIX the signal
  // mask before), as bytes, so that this header names no host type.
  static constexpr std::size_t kHostStateBytes = 256;
  alignas(16) unsigned char previous_[kHostStateBytes];
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_ENDING_SIGNALS_H_
