// Message boxes and cursors on Win32. A scripted answer (test seam) stands
// in for the person at the screen; every box is recorded whether it was
// shown or answered by the script. The texts go to MessageBoxW in UTF-16.
#include "host/common/seam_state.h"
#include "host/win32/win32.h"
#include "host/win32/windows/held_text.h"

namespace host {

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    win32::ShowHeldText();  // on the screen while the box asks
    seam_internal::RecordMessageBox(owner, text, caption, style);
    int answer;
    if (seam_internal::TakeMessageBoxAnswer(&answer)) return answer;
    WCHAR wideText[win32::kWideTextSize], wideCaption[win32::kWideTextSize];
    win32::ToWideShown(text ? text : "", -1, wideText, win32::kWideTextSize);
    win32::ToWideShown(caption ? caption : "", -1, wideCaption, win32::kWideTextSize);
    return ::MessageBoxW(win32::Real(owner), wideText, caption ? wideCaption : nullptr, style);
}

HCURSOR LoadCursor(HINSTANCE instance, WORD id) {
    return win32::Ours(::LoadCursorW(win32::Real(instance), MAKEINTRESOURCEW(id)));
}

HCURSOR SetCursor(HCURSOR cursor) { return win32::Ours(::SetCursor(win32::Real(cursor))); }

}  // namespace host
