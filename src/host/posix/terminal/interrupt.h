// Private to the Linux host: Ctrl+C on the terminal. Instead of ending the
// program (and leaving a half-written file behind), SIGINT is taken as the
// key that Ctrl+Break is on Windows: the presented dialog gets a WM_KEYDOWN
// with VK_CANCEL, which a run's cancel poll turns into the cancel question
// and the dialog manager, outside a run, into IDCANCEL as for Escape; a
// message box waiting for its answer takes it as Escape.
#pragma once

namespace host {
namespace posix {

constexpr int VK_CANCEL = 0x03;  // the key code of Ctrl+Break

// Catches SIGINT from now on (once; later calls do nothing). Reads of the
// console are interrupted by it rather than resumed, so that a person who
// presses Ctrl+C at a prompt is heard at once. The console calls it only
// when its input is a terminal: with input from a file or a pipe nobody
// could answer the cancel question, and Ctrl+C ends the program as ever.
void CatchInterrupts();
// True once for each Ctrl+C since the last call.
bool TakeInterrupt();
// Whether a Ctrl+C waits to be taken (it stays).
bool InterruptPending();
// Posts the pending Ctrl+C, if any, to the presented dialog as VK_CANCEL
// (user_queue.cpp; PeekMessage calls it first).
void DeliverInterrupt();

}  // namespace posix
}  // namespace host
