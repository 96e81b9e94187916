// The test side of the seams (seams.h): sets what seam_state.cpp lets the
// hosts see, and keeps what they record in std containers. Linked into the
// tests only; when it is linked, its recorders are installed before main.
//
// Subtle: the records live in a function-local object so that they exist
// before any static initialiser of another file could record something.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/common/seam_control.h"
#include "host/common/seam_state.h"
#include "host/dos_vocabulary.h"
#include "host/seams.h"

namespace host {
namespace {

using seam_internal::control;

struct Records {
    std::vector<WORD> dosCalls;
    std::string environmentBlock;
    std::vector<int> answers;
    size_t nextAnswer = 0;
    std::vector<seam::MessageBoxRecord> boxes;
    std::vector<std::string> startedPrograms;
};

Records& State() {
    static Records records;
    return records;
}

void RecordDosCall(WORD key) { State().dosCalls.push_back(key); }

void RecordBox(HWND owner, const char* text, const char* caption, UINT style) {
    State().boxes.push_back(seam::MessageBoxRecord{owner, text ? text : "", caption ? caption : "", style});
}

bool NextAnswer(int* answer) {
    Records& r = State();
    if (r.nextAnswer >= r.answers.size()) return false;
    *answer = r.answers[r.nextAnswer++];
    return true;
}

void RecordStarted(const char* commandLine) {
    State().startedPrograms.push_back(commandLine ? commandLine : "");
}

// Adds a countdown. A full table ends the test program with a message: a
// seam that silently stayed unarmed would let a test pass without the fault
// it meant to cause.
void Arm(seam_internal::Countdowns* countdowns, DWORD service, int nth, WORD value) {
    if (countdowns->count == seam_internal::kMaxCountdowns) {
        std::fprintf(stderr, "seams: more than %d failures, short reads or short writes armed at once\n",
                     seam_internal::kMaxCountdowns);
        std::abort();
    }
    countdowns->items[countdowns->count++] = seam_internal::Countdown{service, nth, value};
}

struct InstallRecorders {
    InstallRecorders() {
        control.recorders = seam_internal::Recorders{&RecordDosCall, &RecordBox, &NextAnswer, &RecordStarted};
    }
} installRecorders;

}  // namespace

namespace seam {

void Reset() {
    State() = Records();
    seam_internal::ResetControl();
}

void FailAllocation(int nth) { control.allocationCountdown = nth > 0 ? nth : 0; }
void RefuseSetTime(int nth) { control.setTimeRefusalCountdown = nth > 0 ? nth : 0; }
void FailPlatformClose(int nth) { control.closeFailureCountdown = nth > 0 ? nth : 0; }

void FailDosCall(DWORD service, int nth, WORD dosError) {
    seam_internal::Countdowns& failures = control.dosFailures;
    if (nth <= 0) {  // off: forget what was armed for this service
        for (int i = 0; i < failures.count;) {
            if (failures.items[i].service == service)
                failures.items[i] = failures.items[--failures.count];
            else
                ++i;
        }
        return;
    }
    Arm(&failures, service, nth, dosError);
}

void ShortRead(int nth, WORD bytes) {
    if (nth > 0) Arm(&control.shortReads, kDosRead, nth, bytes);
}

void ShortWrite(int nth, WORD bytes) {
    if (nth > 0) Arm(&control.shortWrites, kDosWrite, nth, bytes);
}

void LimitDiskSpace(DWORD bytes) {
    control.diskLimited = true;
    control.diskSpace = bytes;
}

void SetLongNames(bool present) { control.longNamesAbsent = !present; }
void SetVolumeWithoutLongNames(bool on) { control.volumeWithoutLongNames = on; }

int DosCallCount(DWORD service) {
    int count = 0;
    for (WORD key : State().dosCalls)
        if (seam_internal::ServiceMatches(service, key)) ++count;
    return count;
}

const std::vector<WORD>& DosCalls() { return State().dosCalls; }

void SetWindowsVersion(DWORD version) { control.version = version; }

void SetEnvironment(const std::vector<std::string>& entries) {
    std::string& block = State().environmentBlock;
    block.clear();
    for (const std::string& entry : entries) {
        block += entry;
        block += '\0';
    }
    block += '\0';
    control.environment = entries.empty() ? nullptr : block.data();
}

// An environment without a single variable (not the real one).
void ClearEnvironment() {
    State().environmentBlock.assign(2, '\0');
    control.environment = State().environmentBlock.data();
}

void PushMessageBoxAnswer(int answer) { State().answers.push_back(answer); }

const std::vector<MessageBoxRecord>& MessageBoxes() { return State().boxes; }

void SetShiftDown(bool down) { control.shiftDown = down; }

const std::vector<std::string>& StartedPrograms() { return State().startedPrograms; }

void FailWinExec(bool fail) { control.winExecFails = fail; }
void RequireElevation(bool required) { control.elevationRequired = required; }

}  // namespace seam
}  // namespace host
