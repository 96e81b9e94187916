// The main dialog. MeterShown, which the extraction reads too, is in
// common/globals.h; ShowProgressText, which the extraction calls, is declared
// in extract/progress_calls.h.
#pragma once
#include <cstdint>

#include "host/types.h"

extern uint16_t MeterTimer;
extern char RunAfterLabel[100];

host::BOOL MainDialogProc(host::HWND dialog, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);
void FormatProgressText(char* buffer, int capacity);
