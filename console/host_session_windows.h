// What the Windows console's own forms add to the host session
// (console/host_session.h): the console's keys ask for a redraw when the
// console's size changes, as a terminal's size change does on POSIX.
#ifndef QUIVSORT_CONSOLE_HOST_SESSION_WINDOWS_H_
#define QUIVSORT_CONSOLE_HOST_SESSION_WINDOWS_H_

namespace quiv {

// Asks for the screen to be drawn anew (TakeRedrawRequest tells it once).
// Safe from any thread.
void RequestRedraw();

}  // namespace quiv

#endif  // QUIVSORT_CONSOLE_HOST_SESSION_WINDOWS_H_
