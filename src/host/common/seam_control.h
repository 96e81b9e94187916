// Between the two halves of the seams: seam_state.cpp keeps the state that
// the hosts consult (plain data, no library containers, so that it costs the
// Windows stub next to nothing), seams.cpp is the test side that sets it and
// keeps the records in std containers. The test side installs recorders when
// it is linked in; in the stub it is not, and nothing is recorded.
#pragma once
#include "host/types.h"

namespace host {
namespace seam_internal {

constexpr int kMaxCountdowns = 16;  // armed failures (and short reads, short writes) at once

struct Countdown {  // "the n-th call from now"
    DWORD service;  // DOS service (0 = any); unused for reads and writes
    int remaining;  // calls still to come up to and including the one that fires
    WORD value;     // DOS error, or byte limit
};

struct Countdowns {
    Countdown items[kMaxCountdowns];
    int count;
};

struct Recorders {
    void (*dosCall)(WORD key);
    void (*messageBox)(HWND owner, const char* text, const char* caption, UINT style);
    bool (*answer)(int* answer);
    void (*startedProgram)(const char* commandLine);
};

struct SeamControl {
    int allocationCountdown;      // 0 = off
    int setTimeRefusalCountdown;  // 0 = off
    int closeFailureCountdown;    // 0 = off
    Countdowns dosFailures;
    Countdowns shortReads;
    Countdowns shortWrites;
    bool diskLimited;  // false = as much room as the real disk has
    DWORD diskSpace;   // bytes the disk still takes while limited
    bool longNamesAbsent;
    bool volumeWithoutLongNames;
    DWORD version;
    const char* environment;  // nullptr = the real one
    bool shiftDown;
    bool winExecFails;
    bool elevationRequired;
    Recorders recorders;
};

extern SeamControl control;

// Turns every seam off (the recorders stay) and runs the reset hooks.
void ResetControl();
// True when `service` (as FailDosCall and DosCallCount take it) names the
// call logged under `key` or made with `ax`.
bool ServiceMatches(DWORD service, WORD ax);

}  // namespace seam_internal
}  // namespace host
