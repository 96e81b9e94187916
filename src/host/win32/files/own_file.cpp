// The program's own file by the name the program was given for it. The name
// goes out in the OEM code page, and the program turns it to ANSI and back
// before it opens the file; a character of its folder that the ANSI or the
// OEM code page lacks (a Polish user name, a euro sign under OEM 437 or 850,
// any non-Latin script) does not survive that, and the name comes back as
// another path. That path, and no other, stands for the program's file when
// it is opened for reading: the system still knows the file's true name.
#include "host/win32/win32.h"

namespace host {
namespace win32 {

bool OwnFileBehind(const char* ansiPath, WCHAR* wide, int size) {
    char name[MAX_PATH + 1];
    const DWORD length = ::GetModuleFileNameA(nullptr, name, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    name[length] = '\0';
    // The way the name takes: out in OEM, to ANSI in the program, to OEM for
    // DOS, to ANSI for the file system.
    ::CharToOemA(name, name);
    ::OemToCharA(name, name);
    ::CharToOemA(name, name);
    ::OemToCharA(name, name);
    if (::lstrcmpiA(name, ansiPath) != 0) return false;
    const DWORD wideLength = ::GetModuleFileNameW(nullptr, wide, static_cast<DWORD>(size));
    if (wideLength == 0 || wideLength >= static_cast<DWORD>(size)) return false;
    WCHAR arrives[MAX_PATH + 1];
    if (::MultiByteToWideChar(CP_ACP, 0, name, -1, arrives, MAX_PATH + 1) == 0) return false;
    return ::lstrcmpiW(arrives, wide) != 0;  // the name leads elsewhere
}

}  // namespace win32
}  // namespace host
