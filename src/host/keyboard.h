// KEYBOARD services: conversions between the OEM code page (850) that DOS
// file names use and the ANSI code page (1252) that the user sees.
#pragma once
#include "host/types.h"

namespace host {

// Source and target may be the same buffer (conversion in place).
void OemToAnsi(const char* oem, char* ansi);
void AnsiToOem(const char* ansi, char* oem);
void OemToAnsiBuff(const char* oem, char* ansi, UINT length);
void AnsiToOemBuff(const char* ansi, char* oem, UINT length);

constexpr int VK_SHIFT = 0x10;
// High bit set while the key is held down.
short GetKeyState(int virtualKey);

}  // namespace host
