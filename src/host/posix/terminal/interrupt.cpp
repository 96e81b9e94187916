// Ctrl+C as a key, not as the end of the program. The handler only notes
// the signal; the note is taken where the program can act on it: by the
// message queue (PeekMessage, which a run polls after every block and the
// dialog's loop calls between its inputs) and by a console read that the
// signal interrupted.
//
// Subtle: the handler is installed without SA_RESTART, so a read of the
// terminal that is waiting returns with EINTR and the reader sees the note
// at once; a signal that arrives just before the read waits for the next
// line, which is why the readers also look before they read.
#include "host/posix/terminal/interrupt.h"

#include <signal.h>

namespace host {
namespace posix {
namespace {

volatile sig_atomic_t interrupted = 0;
bool installed = false;

void NoteInterrupt(int) { interrupted = 1; }

}  // namespace

void CatchInterrupts() {
    if (installed) return;
    struct sigaction action = {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting read returns
    if (sigaction(SIGINT, &action, nullptr) == 0) installed = true;
}

bool TakeInterrupt() {
    if (!interrupted) return false;
    interrupted = 0;
    return true;
}

bool InterruptPending() { return interrupted != 0; }

}  // namespace posix
}  // namespace host
