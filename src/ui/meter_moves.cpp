// The dialog's meter as the extraction run moves it (the calls of
// extract/progress_calls.h): a new position by the meter's own message, and a
// repaint of the control without erasing it, which its paint does not need.
#include "common/globals.h"
#include "extract/progress_calls.h"
#include "host/host.h"
#include "ui/controls.h"

using namespace host;

void MoveMeter(uint16_t position) { SendDlgItemMessage(DialogHandle, IDC_METER, MTR_SETPOS, position, 0); }

void RepaintMeter() { InvalidateRect(GetDlgItem(DialogHandle, IDC_METER), nullptr, FALSE); }
