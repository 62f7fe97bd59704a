// The program's hold on its host for the whole run: the terminal settings it
// changes are given back on every way out, and a file it is still writing is
// removed when a signal from outside ends the program.
//
// Guarantees, once InstallSignalHandling() has run:
// - Every signal from outside whose default action ends the program (SIGINT,
//   SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
//   SIGPROF, SIGXCPU, SIGIO, SIGSTKFLT, SIGPWR and the real-time signals):
//   the files to remove (those set) are removed, the terminal is restored,
//   and the program ends by that same signal. Nothing else is written. A
//   signal ignored at start stays ignored.
// - The faults SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGSYS: the same,
//   then the signal is passed on with its default action (core dump and all).
// - SIGPIPE and SIGXFSZ are ignored: a write to a pipe with no reader or past
//   the file size limit fails with an error, which the program reports as any
//   failed write, instead of ending it.
// - SIGTSTP: the terminal is given back, then the program stops. SIGCONT takes
//   it again (raw mode, when the program is in the foreground) and asks for a
//   full redraw, as does SIGWINCH (the terminal's size changed).
// The handlers use only async-signal-safe calls. This is the one place of the
// program with state of its own outside any object: signal handlers need it.
#ifndef QUIVSORT_CONSOLE_HOST_SESSION_H_
#define QUIVSORT_CONSOLE_HOST_SESSION_H_

#include <signal.h>

#include <cstddef>

namespace quiv {

// Installs the handlers described above, and RestoreTerminal to run at
// exit(); calling it again does nothing.
void InstallSignalHandling();

// Saves the settings of the terminal on `fd` for restoring and puts it in raw
// mode: no line editing, no echo, no signal keys (Ctrl-C is a key), no flow
// control, no input translation; one byte at a time. Keys typed ahead are
// kept. Returns false (changing nothing) when `fd` is not a terminal.
bool EnterRawMode(int fd);

// A restore also writes to the terminal on `fd`: colours reset, line wrap on,
// cursor shown. `fd` must stay open.
void HoldTerminalOutput(int fd);

// The orderly way out: gives back the terminal settings saved by
// EnterRawMode and writes the output reset of HoldTerminalOutput. Safe to
// call more than once; afterwards no signal touches the terminal again.
void RestoreTerminal();

// Stops the program's job as the terminal's suspend key (Ctrl-Z) does when
// the terminal is not raw: SIGTSTP goes to the whole process group, so the
// terminal is given back before the program stops (see SIGTSTP above).
// Returns once the program is continued, with the terminal taken again and a
// redraw asked for; at once when the system drops the stop (a job that no
// shell could continue).
void SuspendJob();

// True once since the last call when a signal (SIGCONT, SIGWINCH) asked for
// the screen to be drawn anew, from scratch and at the terminal's new size.
bool TakeRedrawRequest();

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
  sigset_t previous_;
};

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_HOST_SESSION_H_
