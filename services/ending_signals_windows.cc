// The ending signals of a Windows console program are its control events:
// Ctrl-C and Ctrl-Break (when they are no keys, see the console's keys), the
// console window closed, the user logging off and the system shutting down.
// Each runs the ending hook, removes the files set for removal and ends the
// program with the exit code a Linux shell sees from the Linux program ended
// by the signal that stands for the event (see ending_signals_windows.h). A
// fault (an exception nothing handles) runs the hook and removes the files
// too, then takes its ordinary way. Nothing is ignored: a write to a pipe
// whose reader has gone fails with an error on Windows anyway.
//
// The control events are handled on a thread of their own while the program
// runs on: holding the ending signals is a lock that the handler takes too,
// so a file and its naming for removal still come and go together.
#include "services/ending_signals_windows.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "services/ending_signals.h"

namespace quiv {

namespace {

// A Linux shell's exit code of a program ended by a signal: this base and
// the signal's number. The signals that stand for the control events.
constexpr unsigned kEndedBySignalBase = 128;
constexpr unsigned kHangUpSignal = 1;      // the terminal gone: the console closed, logoff
constexpr unsigned kInterruptSignal = 2;   // Ctrl-C, Ctrl-Break
constexpr unsigned kTerminateSignal = 15;  // the system shutting down

struct EndingState {
  std::atomic<bool> installed{false};
  std::atomic<EndingHook> hook{nullptr};
  // Held by the program around a file and its naming, and by the handler
  // for the whole ending: a control event waits until the program lets go.
  std::recursive_mutex held;

  struct Removal {
    bool armed = false;
    wchar_t path[kMaxRemovalPathLength + 1] = {};
  };
  Removal removals[kRemovalSlots];
};

EndingState state;

// The hook and the removals; the lock must be held.
void EndRun() {
  if (const EndingHook hook = state.hook.load()) hook();
  for (const EndingState::Removal& removal : state.removals) {
    if (removal.armed) ::DeleteFileW(removal.path);
  }
}

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      // Not released: the program ends here, and nothing of it may go on
      // past the removals.
      state.held.lock();
      EndRun();
      ::ExitProcess(ExitCodeOfControlEvent(event));
    }
    default:
      return FALSE;
  }
}

LONG WINAPI OnFault(EXCEPTION_POINTERS*) {
  // A fault while the program held the lock happened on the program's own
  // thread, which the recursive lock lets in.
  std::lock_guard<std::recursive_mutex> lock(state.held);
  EndRun();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

unsigned ExitCodeOfControlEvent(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return kEndedBySignalBase + kInterruptSignal;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
      return kEndedBySignalBase + kHangUpSignal;
    case CTRL_SHUTDOWN_EVENT:
      return kEndedBySignalBase + kTerminateSignal;
    default:
      return 0;
  }
}

void SetEndingHook(EndingHook hook) { state.hook.store(hook); }

void InstallEndingSignalHandling() {
  if (state.installed.exchange(true)) return;
  ::SetConsoleCtrlHandler(OnControlEvent, TRUE);
  ::SetUnhandledExceptionFilter(OnFault);
}

bool SetFileToRemoveOnSignal(RemovalSlot slot, const char* path) {
  std::lock_guard<std::recursive_mutex> lock(state.held);
  EndingState::Removal& removal = state.removals[static_cast<int>(slot)];
  removal.armed = false;
  const std::size_t length = std::strlen(path);
  if (length > kMaxRemovalPathLength) return false;
  // The program's names are UTF-8; a name that is not is refused as a
  // name too long is, for the file could not be named for removal.
  const int units =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, static_cast<int>(length) + 1,
                            removal.path, static_cast<int>(kMaxRemovalPathLength + 1));
  if (units <= 0) return false;
  removal.armed = true;
  return true;
}

void ClearFileToRemoveOnSignal(RemovalSlot slot) {
  std::lock_guard<std::recursive_mutex> lock(state.held);
  state.removals[static_cast<int>(slot)].armed = false;
}

EndingSignalsHeld::EndingSignalsHeld() : previous_{} { state.held.lock(); }

EndingSignalsHeld::~EndingSignalsHeld() { state.held.unlock(); }

}  // namespace quiv
