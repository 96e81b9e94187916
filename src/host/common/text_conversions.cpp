// The KEYBOARD conversions between the OEM and the ANSI character set, for
// both hosts. Inside the program both sets are UTF-8 (host/charset.h), so the
// conversions copy: the program keeps calling them where it changes from one
// set to the other, and no name changes on the way. Older bytes were turned
// into UTF-8 where they entered.
#include <cstring>

#include "host/keyboard.h"

namespace host {

void OemToAnsi(const char* oem, char* ansi) {
    if (oem != ansi) std::memmove(ansi, oem, std::strlen(oem) + 1);
}
void AnsiToOem(const char* ansi, char* oem) { OemToAnsi(ansi, oem); }
void OemToAnsiBuff(const char* oem, char* ansi, UINT length) {
    if (oem != ansi) std::memmove(ansi, oem, length);
}
void AnsiToOemBuff(const char* ansi, char* oem, UINT length) { OemToAnsiBuff(ansi, oem, length); }

}  // namespace host
