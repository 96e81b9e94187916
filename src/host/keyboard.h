// KEYBOARD services: conversions between the OEM character set that DOS file
// names use and the ANSI one that the user sees. Both are UTF-8 inside the
// program (host/charset.h), so the conversions copy.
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
