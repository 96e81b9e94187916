// KEYBOARD on Linux: the OEM/ANSI conversions over the generated tables, and
// GetKeyState, which on a terminal cannot see a held key: only the seam can
// hold Shift down.
#include "host/common/codepages.h"
#include "host/common/seam_state.h"
#include "host/keyboard.h"

namespace host {
namespace {

constexpr short kKeyDown = static_cast<short>(0x8000);  // high bit: the key is held

void Convert(const BYTE* table, const char* from, char* to, UINT length) {
    for (UINT i = 0; i < length; ++i) to[i] = static_cast<char>(table[static_cast<unsigned char>(from[i])]);
}

void ConvertText(const BYTE* table, const char* from, char* to) {
    for (UINT i = 0;; ++i) {
        const unsigned char c = static_cast<unsigned char>(from[i]);  // read before the same byte is written
        to[i] = static_cast<char>(table[c]);
        if (c == 0) break;
    }
}

}  // namespace

void OemToAnsi(const char* oem, char* ansi) { ConvertText(codepage::kOemToAnsi, oem, ansi); }
void AnsiToOem(const char* ansi, char* oem) { ConvertText(codepage::kAnsiToOem, ansi, oem); }
void OemToAnsiBuff(const char* oem, char* ansi, UINT length) {
    Convert(codepage::kOemToAnsi, oem, ansi, length);
}
void AnsiToOemBuff(const char* ansi, char* oem, UINT length) {
    Convert(codepage::kAnsiToOem, ansi, oem, length);
}

short GetKeyState(int virtualKey) {
    if (virtualKey == VK_SHIFT && seam_internal::ShiftDown()) return kKeyDown;
    return 0;
}

}  // namespace host
