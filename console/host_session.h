// The program's hold on its terminal for the whole run: the terminal
// settings it changes are given back on every way out, and a program
// stopped from outside gives the terminal back while it is stopped.
//
// Guarantees, once InstallSignalHandling() has run:
// - Every signal that ends the program (services/ending_signals.h) restores
//   the terminal first, then removes the run's new files and ends the
//   program by that signal.
// - Whenever a signal takes the terminal from the program (a stop, an ending
//   signal), the cursor first goes to the start of the fresh line below what
//   the terminal shows (see HoldLastShownRow), so that the shell's lines
//   cover nothing of the screen.
// - SIGTSTP: the terminal is given back, then the program stops. SIGCONT takes
//   it again (raw mode, when the program is in the foreground) and asks for a
//   full redraw, as does SIGWINCH (the terminal's size changed).
// The handlers use only async-signal-safe calls. With the ending signals'
// handling, this is the one place of the program with state of its own
// outside any object: signal handlers need it.
#ifndef QUIVSORT_CONSOLE_HOST_SESSION_H_
#define QUIVSORT_CONSOLE_HOST_SESSION_H_

namespace quiv {

// Installs the handling described above (the ending signals' handling with
// the terminal's restore as its hook), and RestoreTerminal to run at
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

// No row is known: a signal moves the cursor nowhere (before the first
// drawing, and once the cursor stands on the fresh line below the screen).
inline constexpr int kNoShownRow = -1;

// The lowest terminal row, 1 up, that shows anything of the screen; 0 when
// the terminal shows a blank screen; kNoShownRow as above. A signal that
// takes the terminal from the program then moves the cursor to the start of
// the line below that row (the terminal scrolling when it is its last), or
// to the top left for a blank screen, as the orderly end does.
void HoldLastShownRow(int row);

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

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_HOST_SESSION_H_
