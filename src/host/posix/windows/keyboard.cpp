// KEYBOARD on Linux: GetKeyState, which on a terminal cannot see a held key:
// only the seam can hold Shift down. The OEM/ANSI conversions are shared
// (common/text_conversions.cpp).
#include "host/common/seam_state.h"
#include "host/keyboard.h"

namespace host {
namespace {

constexpr short kKeyDown = static_cast<short>(0x8000);  // high bit: the key is held

}  // namespace

short GetKeyState(int virtualKey) {
    if (virtualKey == VK_SHIFT && seam_internal::ShiftDown()) return kKeyDown;
    return 0;
}

}  // namespace host
