// Stand-ins for the parts that the start-up calls but that these tests do
// not exercise: the catalogue, the meter class and the main dialog. Each
// records what it was asked so that the tests can check the start-up order.
#pragma once
#include <string>
#include <vector>

#include "host/host.h"

namespace doubles {

// Texts of the stand-in catalogue for the entries the start-up uses.
extern const char kLongNameQuestion[];
extern const char kDamagedZip[];

struct Record {
    int catalogueExpansions = 0;
    int meterRegistrations = 0;
    int dialogsShown = 0;
    // State seen when the meter class was registered (after the flags).
    bool messageBufferUsable = false;
    uint8_t overwriteFlag = 0xFF;
    uint8_t autoFlag = 0xFF;
    std::vector<std::string> events;  // "catalogue", "meter", "dialog"
};
Record& Calls();
void ResetCalls();

// What the stand-in dialog leaves in AutoExitCode, as a run would.
extern uint16_t DialogVerdict;

}  // namespace doubles
