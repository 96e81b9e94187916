// KEYBOARD services on Win32: GetKeyState answers the Shift seam first. The
// OEM/ANSI conversions are shared (common/text_conversions.cpp): never the
// system's OemToCharA, whose code pages differ from one Windows to the next.
#include "host/common/seam_state.h"
#include "host/win32/win32.h"

namespace host {

short GetKeyState(int virtualKey) {
    constexpr short kKeyDown = static_cast<short>(0x8000);  // high bit: held down
    if (virtualKey == VK_SHIFT && seam_internal::ShiftDown()) return kKeyDown;
    return ::GetKeyState(virtualKey);
}

}  // namespace host
