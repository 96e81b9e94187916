// The program's entry on Windows: the task start-up of Windows 3.x reduced
// to what Win32 leaves to do. The instance is the program's module, the
// command tail the text after the program's name, cut to the 127 characters
// that Windows 3.x delivered at most and held in a buffer of our own because
// the driver may change it in place. The process ends with the low byte of
// the driver's result, or in installer mode with the whole exit code of the
// command that ran (ProgramExitCode).
//
// The system starts the program here, without the C runtime's start-up:
// that start-up (arguments, environment, thread-local storage, its error
// reporting) is some 10 KB of a stub that may not pass 64 KiB, and the
// program uses none of it. The C library's functions that it calls need no
// start-up of the program's own. What remains is done here: the
// constructors of static objects, which the linker lists between
// __CTOR_LIST__ and a null entry, and the exit handlers that atexit
// registers (the C runtime keeps that table in the program, not in the
// library), run before the process ends. Win32 has no failing task
// start-up: the exit code 255 that Windows 3.x gave for it cannot occur.
#include <cstdint>

#include "host/kernel.h"
#include "host/win32/kernel/process.h"
#include "startup/driver.h"

extern "C" void (*__CTOR_LIST__[])();  // from the linker: a count or -1, the constructors, 0

namespace {

constexpr int kTailLimit = 127;  // the longest tail the platform delivers
char commandTail[kTailLimit + 1];

// Last to first, as the C runtime runs them.
void RunStaticConstructors() {
    int count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) ++count;
    for (int i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

constexpr int kExitHandlers = 8;  // the program registers one
void (*exitHandlers[kExitHandlers])();
int exitHandlerCount;

// Last registered first, as exit runs them.
void RunExitHandlers() {
    while (exitHandlerCount > 0) exitHandlers[--exitHandlerCount]();
}

}  // namespace

// The C library's registration of exit handlers; non-zero when the table is full.
extern "C" int atexit(void (*handler)()) {
    if (exitHandlerCount == kExitHandlers) return 1;
    exitHandlers[exitHandlerCount++] = handler;
    return 0;
}

extern "C" [[noreturn]] void StubStart() {
    RunStaticConstructors();
    host::win32::CommandTail(commandTail, kTailLimit);
    const uint16_t result = ProgramDriver(host::GetModuleHandle(nullptr), commandTail);
    RunExitHandlers();
    host::win32::EndProcess(ProgramExitCode(result));
}
