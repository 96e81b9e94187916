// KEYBOARD services on Win32: the OEM and ANSI conversions are the system's
// (OemToCharA and friends, which convert in place when source and target are
// the same buffer), so file names agree with what the A functions of the
// file system expect. GetKeyState answers the Shift seam first.
#include "host/common/seam_state.h"
#include "host/win32/win32.h"

namespace host {

void OemToAnsi(const char* oem, char* ansi) { ::OemToCharA(oem, ansi); }
void AnsiToOem(const char* ansi, char* oem) { ::CharToOemA(ansi, oem); }
void OemToAnsiBuff(const char* oem, char* ansi, UINT length) { ::OemToCharBuffA(oem, ansi, length); }
void AnsiToOemBuff(const char* ansi, char* oem, UINT length) { ::CharToOemBuffA(ansi, oem, length); }

short GetKeyState(int virtualKey) {
    constexpr short kKeyDown = static_cast<short>(0x8000);  // high bit: held down
    if (virtualKey == VK_SHIFT && seam_internal::ShiftDown()) return kKeyDown;
    return ::GetKeyState(virtualKey);
}

}  // namespace host
