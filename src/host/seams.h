// Test seams of the platform layer. Every seam is off until a test sets it,
// and an unset seam changes nothing. Both hosts honour them.
#pragma once
#include <string>
#include <vector>

#include "host/types.h"
#include "host/user.h"

namespace host {
namespace seam {

// Turns every seam off and forgets what was recorded.
void Reset();

// The n-th allocation from now (LocalAlloc or GlobalAlloc; 1 = the next one)
// fails. 0 turns the seam off.
void FailAllocation(int nth);
// The n-th re-dating of a file from now (5701h) is refused by the platform,
// as a date it cannot represent or a file of another user is.
void RefuseSetTime(int nth);
// The n-th close of a file from now reports a late write failure, as a
// network file system's close does.
void FailPlatformClose(int nth);

// The n-th DOS call from now of `service` fails with `dosError`. A service
// up to 0xFF matches by AH (0x3F = read); a larger one by AX (0x716C, 0x5701);
// 0 matches every call.
void FailDosCall(DWORD service, int nth, WORD dosError);
// The n-th read (3Fh) or write (40h) from now moves at most `bytes` bytes.
void ShortRead(int nth, WORD bytes);
void ShortWrite(int nth, WORD bytes);
// Each of the three keeps at most 16 armed at once; one more ends the program
// with a message rather than go unarmed.
// From now on the disk takes `bytes` more bytes of file data and is full
// after them: the write that puts them on disk (which may come later than
// the DOS call, from the write-behind buffer) writes only what fits.
void LimitDiskSpace(DWORD bytes);
// Without the long-name interface every 71xxh service answers 7100h.
void SetLongNames(bool present);
// The volume information (71A0h) succeeds but reports a file system without
// the long-name functions (flag 0x4000 clear).
void SetVolumeWithoutLongNames(bool on);
// Counts the DOS calls made since the last Reset (every service, or one).
int DosCallCount(DWORD service = 0);
// The services called since the last Reset, in order (AX, or AH << 8).
const std::vector<WORD>& DosCalls();

// The value GetVersion answers; 0 = the real one.
void SetWindowsVersion(DWORD version);
// Replaces the environment block ("NAME=value" strings); empty = the real one.
void SetEnvironment(const std::vector<std::string>& entries);
void ClearEnvironment();

// Message boxes: answers are taken in order; without a scripted answer the
// host asks as it normally does. Every box shown is recorded.
void PushMessageBoxAnswer(int answer);
struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
};
const std::vector<MessageBoxRecord>& MessageBoxes();

// Shift held down for GetKeyState(VK_SHIFT).
void SetShiftDown(bool down);
// The command lines that WinExec started, and whether it fails.
const std::vector<std::string>& StartedPrograms();
void FailWinExec(bool fail);
// Every program WinExec starts requires administrator rights, as on Windows
// since Vista the process creation then answers (error 740): WinExec must
// take the shell's way, which asks for them. Only the Windows host has it.
void RequireElevation(bool required);

// Input as a person's click or key press arrives: appended to the queue.
void InjectMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Timers run on this clock once it is set; AdvanceClock moves it.
void UseManualClock(bool manual);
void AdvanceClock(DWORD milliseconds);
// SetTimer fails.
void FailSetTimer(bool fail);

}  // namespace seam
}  // namespace host
