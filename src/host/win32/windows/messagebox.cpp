// Message boxes and cursors on Win32. A scripted answer (test seam) stands
// in for the person at the screen; every box is recorded whether it was
// shown or answered by the script.
#include "host/common/seam_state.h"
#include "host/win32/win32.h"

namespace host {

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    seam_internal::RecordMessageBox(owner, text, caption, style);
    int answer;
    if (seam_internal::TakeMessageBoxAnswer(&answer)) return answer;
    return ::MessageBoxA(win32::Real(owner), text, caption, style);
}

HCURSOR LoadCursor(HINSTANCE instance, WORD id) {
    return win32::Ours(::LoadCursorA(win32::Real(instance), MAKEINTRESOURCEA(id)));
}

HCURSOR SetCursor(HCURSOR cursor) { return win32::Ours(::SetCursor(win32::Real(cursor))); }

}  // namespace host
