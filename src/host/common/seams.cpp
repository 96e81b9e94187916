// The test seams: the state that tests set through seams.h and that the
// hosts consult through seam_state.h. Unset, every seam answers "no change",
// and the checks cost a comparison or two.
//
// Subtle: the state lives in a function-local object so that it exists
// before any static initialiser of another file could touch it, and the
// reset hooks sit in a plain array that is zero before any code runs.
#include <cstring>
#include <string>
#include <vector>

#include "host/common/seam_state.h"
#include "host/seams.h"

namespace host {
namespace {

struct Countdown {       // "the n-th call from now"
    DWORD service;       // DOS service (0 = any); unused for reads and writes
    int remaining;       // calls still to pass before this one fires
    WORD value;          // DOS error, or byte limit
};

struct SeamState {
    int allocationCountdown = 0;  // 0 = off
    std::vector<Countdown> dosFailures;
    std::vector<Countdown> shortReads;
    std::vector<Countdown> shortWrites;
    bool longNamesAbsent = false;
    std::vector<WORD> dosCalls;
    DWORD version = 0;
    bool environmentSet = false;
    std::string environmentBlock;
    std::vector<int> answers;
    size_t nextAnswer = 0;
    std::vector<seam::MessageBoxRecord> boxes;
    bool shiftDown = false;
    std::vector<std::string> startedPrograms;
    bool winExecFails = false;
};

SeamState& State() {
    static SeamState state;
    return state;
}

void (*resetHooks[seam_internal::kMaxResetHooks])();
int resetHookCount;

// A service up to 0xFF names AH; a larger one the whole AX (or the logged
// key, so that 0x3D00 also names every open).
bool ServiceMatches(DWORD service, WORD ax) {
    if (service == 0) return true;
    if (service <= 0xFF) return (ax >> 8) == service;
    return service == ax || service == seam_internal::DosServiceKey(ax);
}

// Counts one call against the countdowns; returns the one that fires, if any.
const Countdown* Tick(std::vector<Countdown>& countdowns, WORD ax, bool anyService) {
    for (size_t i = 0; i < countdowns.size(); ++i) {
        Countdown& c = countdowns[i];
        if (!anyService && !ServiceMatches(c.service, ax)) continue;
        if (--c.remaining == 0) {
            static Countdown fired;
            fired = c;
            countdowns.erase(countdowns.begin() + static_cast<std::ptrdiff_t>(i));
            return &fired;
        }
    }
    return nullptr;
}

WORD Limit(std::vector<Countdown>& countdowns, WORD count) {
    if (countdowns.empty()) return count;
    WORD limit = count;
    // Every armed countdown sees this call; more than one may fire at once.
    for (size_t i = 0; i < countdowns.size();) {
        if (--countdowns[i].remaining == 0) {
            if (countdowns[i].value < limit) limit = countdowns[i].value;
            countdowns.erase(countdowns.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return limit;
}

}  // namespace

namespace seam {

void Reset() {
    State() = SeamState();
    for (int i = 0; i < resetHookCount; ++i) resetHooks[i]();
}

void FailAllocation(int nth) { State().allocationCountdown = nth > 0 ? nth : 0; }

void FailDosCall(DWORD service, int nth, WORD dosError) {
    std::vector<Countdown>& failures = State().dosFailures;
    if (nth <= 0) {  // off: forget what was armed for this service
        for (size_t i = 0; i < failures.size();) {
            if (failures[i].service == service)
                failures.erase(failures.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        return;
    }
    failures.push_back(Countdown{service, nth, dosError});
}

void ShortRead(int nth, WORD bytes) {
    if (nth > 0) State().shortReads.push_back(Countdown{0x3F, nth, bytes});
}

void ShortWrite(int nth, WORD bytes) {
    if (nth > 0) State().shortWrites.push_back(Countdown{0x40, nth, bytes});
}

void SetLongNames(bool present) { State().longNamesAbsent = !present; }

int DosCallCount(DWORD service) {
    int count = 0;
    for (WORD key : State().dosCalls)
        if (ServiceMatches(service, key)) ++count;
    return count;
}

const std::vector<WORD>& DosCalls() { return State().dosCalls; }

void SetWindowsVersion(DWORD version) { State().version = version; }

void SetEnvironment(const std::vector<std::string>& entries) {
    SeamState& s = State();
    s.environmentBlock.clear();
    for (const std::string& entry : entries) {
        s.environmentBlock += entry;
        s.environmentBlock += '\0';
    }
    s.environmentBlock += '\0';
    s.environmentSet = !entries.empty();
}

// An environment without a single variable (not the real one).
void ClearEnvironment() {
    SeamState& s = State();
    s.environmentBlock.assign(2, '\0');
    s.environmentSet = true;
}

void PushMessageBoxAnswer(int answer) { State().answers.push_back(answer); }

const std::vector<MessageBoxRecord>& MessageBoxes() { return State().boxes; }

void SetShiftDown(bool down) { State().shiftDown = down; }

const std::vector<std::string>& StartedPrograms() { return State().startedPrograms; }

void FailWinExec(bool fail) { State().winExecFails = fail; }

}  // namespace seam

namespace seam_internal {

bool AllocationShouldFail() {
    int& countdown = State().allocationCountdown;
    if (countdown == 0) return false;
    return --countdown == 0;
}

WORD DosServiceKey(WORD ax) {
    const WORD ah = ax >> 8;
    if (ah == 0x57 || ah == 0x71) return ax;
    return static_cast<WORD>(ah << 8);
}

bool DosCallShouldFail(WORD ax, WORD* error) {
    SeamState& s = State();
    s.dosCalls.push_back(DosServiceKey(ax));
    if (s.dosFailures.empty()) return false;
    const Countdown* fired = Tick(s.dosFailures, ax, false);
    if (!fired) return false;
    *error = fired->value;
    return true;
}

WORD LimitRead(WORD count) { return Limit(State().shortReads, count); }
WORD LimitWrite(WORD count) { return Limit(State().shortWrites, count); }

bool LongNamesAbsent() { return State().longNamesAbsent; }

DWORD VersionOverride() { return State().version; }

const char* EnvironmentOverride() {
    const SeamState& s = State();
    return s.environmentSet ? s.environmentBlock.data() : nullptr;
}

bool TakeMessageBoxAnswer(int* answer) {
    SeamState& s = State();
    if (s.nextAnswer >= s.answers.size()) return false;
    *answer = s.answers[s.nextAnswer++];
    return true;
}

void RecordMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    State().boxes.push_back(
        seam::MessageBoxRecord{owner, text ? text : "", caption ? caption : "", style});
}

bool ShiftDown() { return State().shiftDown; }

void RecordStartedProgram(const char* commandLine) {
    State().startedPrograms.push_back(commandLine ? commandLine : "");
}

bool WinExecShouldFail() { return State().winExecFails; }

void AddResetHook(void (*hook)()) {
    for (int i = 0; i < resetHookCount; ++i)
        if (resetHooks[i] == hook) return;
    if (resetHookCount < kMaxResetHooks) resetHooks[resetHookCount++] = hook;
}

}  // namespace seam_internal
}  // namespace host
