// The program's entry on Windows: the task start-up of Windows 3.x reduced
// to what Win32 leaves to do. The instance is the program's module, the
// command tail the text after the program's name, cut to the 127 characters
// that Windows 3.x delivered at most and held in a buffer of our own because
// the driver may change it in place. The process ends with the low byte of
// the driver's result.
//
// The C runtime calls main for a GUI program as for a console one, so the
// entry needs no WinMain and no <windows.h>. Win32 has no failing task
// start-up: the exit code 255 that Windows 3.x gave for it cannot occur.
#include <cstdint>

#include "host/kernel.h"
#include "host/win32/process.h"
#include "startup/driver.h"

namespace {

constexpr int kTailLimit = 127;  // the longest tail the platform delivers
char commandTail[kTailLimit + 1];

}  // namespace

int main() {
    host::win32::CommandTail(commandTail, kTailLimit);
    const uint16_t result = ProgramDriver(host::GetModuleHandle(nullptr), commandTail);
    host::win32::EndProcess(result & 0xFF);
}
