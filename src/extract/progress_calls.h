// What the extraction run asks of the user interface, which provides it
// (ui/dialog.cpp and ui/meter_moves.cpp): the status line's progress text
// and the meter's position while a member is written.
#pragma once
#include <cstdint>

constexpr uint16_t kMeterRange = 100;  // the meter runs from 0 to 100: positions are percent

// Shows "Dekomprimiere <name>" for AnsiName in the status line.
void ShowProgressText();
// Sends the meter its new position (MTR_SETPOS to IDC_METER of the dialog).
void MoveMeter(uint16_t position);
// Has the meter painted again (its whole area invalidated, not erased).
void RepaintMeter();
