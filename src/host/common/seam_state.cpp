// The seams as the hosts consult them (seam_state.h): plain data and a few
// comparisons, so that the Windows stub, which carries them, stays small and
// pays next to nothing when no seam is set. The test side (seams.cpp) sets
// the data and installs the recorders.
#include <cstring>

#include "host/common/seam_control.h"
#include "host/common/seam_state.h"
#include "host/dos_vocabulary.h"

namespace host {
namespace seam_internal {

SeamControl control;  // zero before any code runs: every seam off

namespace {

void (*resetHooks[kMaxResetHooks])();
int resetHookCount;

// Counts one call against the countdowns that match; the value of the first
// one that fires (it is disarmed), or -1.
int Tick(Countdowns* countdowns, WORD ax, bool matchService) {
    int fired = -1;
    for (int i = 0; i < countdowns->count;) {
        Countdown& c = countdowns->items[i];
        if (matchService && !ServiceMatches(c.service, ax)) {
            ++i;
            continue;
        }
        if (--c.remaining > 0) {
            ++i;
            continue;
        }
        if (fired < 0 || c.value < fired) fired = c.value;
        countdowns->items[i] = countdowns->items[--countdowns->count];
    }
    return fired;
}

}  // namespace

void ResetControl() {
    const Recorders recorders = control.recorders;
    std::memset(&control, 0, sizeof control);
    control.recorders = recorders;
    for (int i = 0; i < resetHookCount; ++i) resetHooks[i]();
}

// A service up to 0xFF names AH; a larger one the whole AX, or the logged
// key, so that 0x3D00 also names every open.
bool ServiceMatches(DWORD service, WORD ax) {
    if (service == 0) return true;
    if (service <= 0xFF) return (ax >> 8) == service;
    return service == ax || service == DosServiceKey(ax);
}

bool AllocationShouldFail() {
    if (control.allocationCountdown == 0) return false;
    return --control.allocationCountdown == 0;
}

bool SetTimeRefused() {
    if (control.setTimeRefusalCountdown == 0) return false;
    return --control.setTimeRefusalCountdown == 0;
}

bool CloseShouldFail() {
    if (control.closeFailureCountdown == 0) return false;
    return --control.closeFailureCountdown == 0;
}

WORD DosServiceKey(WORD ax) {
    const BYTE ah = ax >> 8;
    if (ah == kDosFileDateTime || ah == kDosLongNameServices) return ax;
    return DosAx(ah);
}

bool DosCallShouldFail(WORD ax, WORD* error) {
    if (control.recorders.dosCall) control.recorders.dosCall(DosServiceKey(ax));
    if (control.dosFailures.count == 0) return false;
    // When several armed failures fall due on one call, all are spent and the
    // lowest error code is answered: the outcome does not hang on the order
    // in which they were armed.
    const int fired = Tick(&control.dosFailures, ax, true);
    if (fired < 0) return false;
    *error = static_cast<WORD>(fired);
    return true;
}

WORD LimitRead(WORD count) {
    if (control.shortReads.count == 0) return count;
    const int limit = Tick(&control.shortReads, 0, false);
    return limit >= 0 && limit < count ? static_cast<WORD>(limit) : count;
}

WORD LimitWrite(WORD count) {
    if (control.shortWrites.count == 0) return count;
    const int limit = Tick(&control.shortWrites, 0, false);
    return limit >= 0 && limit < count ? static_cast<WORD>(limit) : count;
}

DWORD DiskRoomFor(DWORD count) {
    if (!control.diskLimited) return count;
    const DWORD room = count < control.diskSpace ? count : control.diskSpace;
    control.diskSpace -= room;
    return room;
}

bool LongNamesAbsent() { return control.longNamesAbsent; }
bool VolumeWithoutLongNames() { return control.volumeWithoutLongNames; }
DWORD VersionOverride() { return control.version; }
const char* EnvironmentOverride() { return control.environment; }

bool TakeMessageBoxAnswer(int* answer) {
    return control.recorders.answer && control.recorders.answer(answer);
}

void RecordMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    if (control.recorders.messageBox) control.recorders.messageBox(owner, text, caption, style);
}

bool ShiftDown() { return control.shiftDown; }

void RecordStartedProgram(const char* commandLine) {
    if (control.recorders.startedProgram) control.recorders.startedProgram(commandLine);
}

bool WinExecShouldFail() { return control.winExecFails; }
bool ElevationRequired() { return control.elevationRequired; }

void AddResetHook(void (*hook)()) {
    for (int i = 0; i < resetHookCount; ++i)
        if (resetHooks[i] == hook) return;
    if (resetHookCount < kMaxResetHooks) resetHooks[resetHookCount++] = hook;
}

}  // namespace seam_internal
}  // namespace host
