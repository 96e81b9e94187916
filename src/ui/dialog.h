// The main dialog.
#pragma once
#include <cstdint>

#include "host/host.h"

extern uint16_t MeterShown;
extern uint16_t MeterTimer;
extern char RunAfterLabel[100];

BOOL MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void FormatProgressText(char* buffer, int capacity);
void ShowProgressText();
