// The dialog's meter as the extraction run moves it (the calls of
// extract/progress_calls.h): a new position by the meter's own message, and a
// repaint of the control without erasing it, which its paint does not need.
#include "common/globals.h"
#include "extract/progress_calls.h"
#include "host/host.h"
#include "ui/controls.h"

using namespace host;

void MoveMeter(uint16_t position) { SendDlgItemMessage(DialogHandle, IDC_METER, MTR_SETPOS, position, 0); }

// Without a meter control GetDlgItem answers 0, and invalidating window 0
// would repaint every window on the screen at each step.
void RepaintMeter() {
    if (HWND meter = GetDlgItem(DialogHandle, IDC_METER)) InvalidateRect(meter, nullptr, FALSE);
}
