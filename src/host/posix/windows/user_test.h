// The test side of the Linux USER model: dialogs without the modal loop, a
// pump that does what the modal loop does with queued messages, and a look
// at a window's state that the Windows interface does not offer (visible,
// enabled, text, check state). Only tests include this header.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "host/types.h"
#include "host/user.h"

namespace host {
namespace posix {

// Creates a dialog from a Windows 3.x template, sends WM_INITDIALOG and shows
// it, as DialogBoxIndirect does before its loop; 0 for a bad template.
HWND CreateDialogForTest(const BYTE* dialogTemplate, size_t size, DLGPROC procedure);
// Hands every queued, paint and due timer message to the dialog manager and
// the window procedures until none is left or the dialog has ended.
void PumpForTest(HWND dialog);
// True once EndDialog was called; *result then holds its value.
bool DialogEndedForTest(HWND dialog, int* result);
// A top-level window of a class (registered or built-in), shown; pixels.
HWND CreateWindowForTest(const char* className, DWORD style, int cx, int cy);
void DestroyWindowForTest(HWND window);

struct WindowSnapshot {
    bool exists;
    bool visible;  // its own flag (not its parents')
    bool enabled;
    DWORD style;
    std::string text;  // ANSI
    WPARAM check;
    int textLimit;
    RECT rect;   // screen coordinates
    HWND focus;  // dialogs: the control with the focus
};
WindowSnapshot SnapshotOf(HWND window);

// Where the console presentation reads and writes (0 = standard input and
// output).
void SetConsoleStreams(FILE* in, FILE* out);
// The width that console text is wrapped at, whatever the stream (0: the
// terminal's width, no wrapping off a terminal).
void SetConsoleColumns(int columns);

}  // namespace posix
}  // namespace host
