// The Windows host's one crossing between the program's UTF-8 and the UTF-16
// of the W calls. A name that is not well-formed UTF-8 is refused before it
// reaches Windows (MB_ERR_INVALID_CHARS): the system would otherwise make a
// file under a replacement character that nobody chose. A text that is only
// shown keeps going, its malformed bytes shown as U+FFFD. Text that comes
// back from Windows is cut in bytes at a character boundary, as the program's
// buffers count bytes.
#include "host/win32/win32.h"

namespace host {
namespace win32 {

bool ToWide(const char* utf8, WCHAR* wide, int size) {
    if (size <= 0) return false;
    const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide, size);
    if (units <= 0) {
        wide[0] = 0;
        return false;
    }
    return true;
}

int ToWideShown(const char* utf8, int length, WCHAR* wide, int size) {
    if (size <= 0) return 0;
    int units = length == 0 ? 0 : ::MultiByteToWideChar(CP_UTF8, 0, utf8, length, wide, size - 1);
    if (units <= 0 && length != 0) {
        // Too long for the buffer: as much as fits, whole characters only.
        int kept = length < 0 ? lstrlen(utf8) : length;
        if (kept > size - 1) kept = size - 1;  // a byte never takes more than one unit
        while (kept > 0 && (static_cast<BYTE>(utf8[kept]) & 0xC0) == 0x80) --kept;
        units = kept > 0 ? ::MultiByteToWideChar(CP_UTF8, 0, utf8, kept, wide, size - 1) : 0;
        if (units < 0) units = 0;
    }
    if (units > 0 && length < 0 && wide[units - 1] == 0) --units;  // the terminator came along
    wide[units] = 0;
    return units;
}

int FromWide(const WCHAR* wide, int units, char* utf8, int size) {
    if (size <= 0) return 0;
    if (units < 0) units = ::lstrlenW(wide);
    // Each unit takes at most three bytes; the loop stops at the first cut
    // that fits, which is never inside a surrogate pair.
    int length = units == 0
                     ? 0
                     : ::WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8, size - 1, nullptr, nullptr);
    while (length <= 0 && units > 0) {
        --units;
        if (units > 0 && wide[units] >= 0xDC00 && wide[units] <= 0xDFFF) --units;
        length = units == 0
                     ? 0
                     : ::WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8, size - 1, nullptr, nullptr);
    }
    if (length < 0) length = 0;
    utf8[length] = '\0';
    return length;
}

bool FromWideWhole(const WCHAR* wide, char* utf8, int size) {
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0 || needed > size) return false;
    return ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, size, nullptr, nullptr) == needed;
}

}  // namespace win32
}  // namespace host
