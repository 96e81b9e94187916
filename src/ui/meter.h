// The Meter control: a progress bar with the progress text on it. The calls
// the extraction makes to move it are declared in extract/progress_calls.h
// and provided by meter_moves.cpp.
#pragma once
#include <cstdint>

#include "host/types.h"

void RegisterMeterClass(host::HINSTANCE instance);
host::LRESULT MeterWndProc(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);
host::HFONT SelectMeterFont(host::HDC dc, host::HFONT font, uint16_t select);
