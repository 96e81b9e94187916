// The seams as the hosts' implementations see them. seams.h is the side that
// tests set; this header is the side that LocalAlloc, the DOS services,
// MessageBox, WinExec and the others consult. Both hosts use it, so a seam
// means the same thing on Linux and on Windows.
//
// Every function here is cheap when no seam is set: the hosts call them on
// every allocation and every DOS call. They live in seam_state.cpp, which
// holds plain data only; what is recorded reaches the test side (seams.cpp)
// only when the tests link it (seam_control.h).
#pragma once
#include "host/types.h"

namespace host {
namespace seam_internal {

// Counts one allocation; true when this one is to fail.
bool AllocationShouldFail();
// Counts one re-dating of a file by the platform (5701h) or one close of a
// platform file; true when the platform is to refuse this one.
bool SetTimeRefused();
bool CloseShouldFail();

// The key under which a DOS call is logged: AX for the services whose AL
// selects a sub-function (57h, 71h), AH << 8 for the others.
WORD DosServiceKey(WORD ax);
// Logs one DOS call (AX as the caller set it) and counts it against the armed
// failures; true when this call is to fail, with the DOS error in *error.
// Call it once per DOS call, before anything else happens.
bool DosCallShouldFail(WORD ax, WORD* error);
// The number of bytes a read (3Fh) or write (40h) may move, at most `count`;
// each call counts as one read or one write.
WORD LimitRead(WORD count);
WORD LimitWrite(WORD count);
// How many of `count` bytes that are about to go to disk still fit there
// (LimitDiskSpace); they are taken from the room left.
DWORD DiskRoomFor(DWORD count);
// True while the long-name interface is to look absent (every 71xxh answers
// carry set and AX = 7100h).
bool LongNamesAbsent();
// True while the volume information (71A0h) is to succeed with the long-name
// bit of its flags clear, as a volume without long names answers.
bool VolumeWithoutLongNames();

// The version GetVersion answers; 0 = report the real one.
DWORD VersionOverride();
// The replacement environment block (NUL-terminated strings, ended by an
// empty one), or nullptr for the real environment.
const char* EnvironmentOverride();

// Takes the next scripted message-box answer; false when none is queued.
bool TakeMessageBoxAnswer(int* answer);
void RecordMessageBox(HWND owner, const char* text, const char* caption, UINT style);

bool ShiftDown();
void RecordStartedProgram(const char* commandLine);
bool WinExecShouldFail();
// WinExec meets a program that requires administrator rights.
bool ElevationRequired();

// Parts of the platform layer that keep seam state of their own (the USER
// model's queue and clock) register a function that Reset calls. Safe to call
// from a static initialiser. At most kMaxResetHooks.
constexpr int kMaxResetHooks = 8;
void AddResetHook(void (*hook)());

}  // namespace seam_internal
}  // namespace host
