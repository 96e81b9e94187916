// The safety net for member names. A name is made of components between
// slashes or backslashes; those that could reach outside the target folder
// are dropped, the way the common unzip tools drop them, on both hosts alike.
//
// Relies on nothing but the name itself; works in place, since the result is
// never longer than the name.
//
// Subtle points:
// - A component of dots and blanks only is dropped, not just "." and "..":
//   Windows strips trailing dots and blanks from path components, so ".. "
//   or "..." can name the parent folder there.
// - A drive prefix counts only at the start of the name (after any leading
//   separators): that is the only place where DOS and the Linux host read it
//   as a drive. Elsewhere "X:" is an ordinary (and on DOS invalid) name that
//   at worst fails to be created.
// - Dropping leading separators also takes care of "\\server\share" names.
// - Windows opens a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9) as the
//   device, in any folder and with any extension: "docs\nul.txt" would
//   swallow the member's data and the run would report it extracted, "lpt1"
//   would go to the printer port. So on the Windows host a file name that
//   names a device keeps its place but loses the device: the last character
//   of its base name becomes an underscore ("nul.txt" -> "nu_.txt"). Only
//   the file name needs it: Windows looks for devices in the last component
//   of a path alone, and in a folder of such a name no file can be made,
//   which the run reports. The Linux host has no device names, so there
//   every name is kept as it is.
#include "extract/names.h"

#include <cstring>

#include "host/path_separators.h"

using host::IsSeparator;

namespace {

inline bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether the host opens device names as devices (see above).
#if defined(_WIN32)
constexpr bool kHostHasDeviceNames = true;
#else
constexpr bool kHostHasDeviceNames = false;
#endif

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of the component's base name when it names a DOS device, else 0.
int DeviceBaseLength(const char* component, int length) {
    int base = 0;
    while (base < length && component[base] != '.') ++base;
    if (base > 0 && component[base - 1] == ':') --base;     // "NUL:" is the device's own spelling
    while (base > 0 && component[base - 1] == ' ') --base;  // Windows strips the blanks too
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    if (base == 3) {
        for (const char* device : kDevices)
            if (Upper(component[0]) == device[0] && Upper(component[1]) == device[1] &&
                Upper(component[2]) == device[2])
                return base;
    }
    if (base == 4 && component[3] >= '1' && component[3] <= '9') {
        char a = Upper(component[0]), b = Upper(component[1]), c = Upper(component[2]);
        if ((a == 'C' && b == 'O' && c == 'M') || (a == 'L' && b == 'P' && c == 'T')) return base;
    }
    return 0;
}

bool OnlyDotsAndBlanks(const char* component, int length) {
    for (int i = 0; i < length; ++i)
        if (component[i] != '.' && component[i] != ' ') return false;
    return true;
}

}  // namespace

int NeutraliseMemberName(char* name) {
    const char* read = name;
    char* write = name;
    bool first = true;
    char* fileName = nullptr;  // the last component kept
    int fileLength = 0;
    while (*read != '\0') {
        while (IsSeparator(*read)) ++read;
        if (*read == '\0') break;
        const char* start = read;
        while (*read != '\0' && !IsSeparator(*read)) ++read;
        int length = static_cast<int>(read - start);
        if (first && length >= 2 && IsDriveLetter(start[0]) && start[1] == ':') {
            start += 2;
            length -= 2;
        }
        first = false;
        if (length == 0 || OnlyDotsAndBlanks(start, length)) continue;
        if (write != name) *write++ = host::kBackslash;  // every path that leaves the walker uses backslashes
        std::memmove(write, start, static_cast<size_t>(length));
        fileName = write;
        fileLength = length;
        write += length;
    }
    *write = '\0';
    if (kHostHasDeviceNames && fileName != nullptr) {
        int device = DeviceBaseLength(fileName, fileLength);
        if (device > 0) fileName[device - 1] = kUnderscore;
    }
    return static_cast<int>(write - name);
}
