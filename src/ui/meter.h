// The Meter control: a progress bar with the progress text on it.
#pragma once
#include <cstdint>

#include "host/host.h"

void RegisterMeterClass(HINSTANCE instance);
LRESULT MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HFONT SelectMeterFont(HDC dc, HFONT font, uint16_t select);
