// The driver as the entry tests need it: prints the module name of the
// instance and the command tail it got (both as hex bytes, so that OEM
// bytes arrive unchanged), and returns the code in ENTRY_RESULT.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "common/globals.h"
#include "host/host.h"
#include "startup/driver.h"

using namespace host;

uint16_t ProgramDriver(HINSTANCE instance, char* commandTail) {
    char own[262];
    const int length = GetModuleFileName(instance, own, sizeof own);
    if (length <= 0) own[0] = '\0';
    for (const char* line : {"module:", "tail:"}) {
        std::printf("%s", line);
        const char* text = line[0] == 'm' ? own : commandTail;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
            std::printf("%02x", *p);
        std::printf("\n");
    }
    const char* result = std::getenv("ENTRY_RESULT");
    return static_cast<uint16_t>(result ? std::strtoul(result, nullptr, 0) : 0);
}

// No installer mode here: the process ends with the driver's low byte.
uint32_t ProgramExitCode(uint16_t driverResult) { return driverResult & 0xFF; }
