// What the Windows form of the ending signals (services/ending_signals.h)
// adds: the exit code that each console control event ends the run with.
// A Linux shell sees a program ended by a signal exit with 128 and the
// signal's number; the Windows program ends with the code of the signal that
// stands for its event there, so that both hosts give a script the same
// code for the same end.
#ifndef QUIVSORT_SERVICES_ENDING_SIGNALS_WINDOWS_H_
#define QUIVSORT_SERVICES_ENDING_SIGNALS_WINDOWS_H_

namespace quiv {

// The exit code of a run ended by the console control event `event` (a
// CTRL_*_EVENT): Ctrl-C and Ctrl-Break as the interrupt, 130; the console
// closed and the user logging off as the terminal hanging up, 129; the
// system shutting down as the end that it sends every program, 143.
// Returns 0 for any other value, which is no ending event.
unsigned ExitCodeOfControlEvent(unsigned long event);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_ENDING_SIGNALS_WINDOWS_H_
