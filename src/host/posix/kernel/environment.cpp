// Where the Linux host finds what Windows keeps in its environment block, its
// folder and WIN.INI:
// - GetDOSEnvironment: the process environment, copied once into one block
//   (the program reads TEMP= from it and shows it as it stands), with a TEMP
//   entry from TMPDIR (else /tmp) when it has none.
// - GetWindowsDirectory: KELVORSFX_WINDIR, else $HOME/.kelvorsfx.
// - GetProfileString: the file WIN.INI in that folder, in ini syntax, with
//   section and key found without regard to case as Windows does.
// Everything is UTF-8 as the system gives it, the program's own set.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/charset.h"
#include "host/common/seam_state.h"
#include "host/kernel.h"
#include "host/posix/posix_host.h"

extern char** environ;

namespace host {
namespace {

using posix::kLinuxPathSize;

const char* realEnvironment;  // built at the first call

const char kTempEntry[] = "TEMP=";  // the entry a DOS program takes its temporary folder from
const char kLinuxTempDefault[] = "/tmp";

// Linux names the temporary folder TMPDIR, and a session rarely has TEMP.
// Without a TEMP entry the block gets one, as DOS programs expect it: the
// folder TMPDIR names, else /tmp. An entry "TEMP=" with nothing after it is
// the environment's own and stays.
std::string TempEntryToAdd() {
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, kTempEntry, sizeof kTempEntry - 1) == 0) return "";
    const char* folder = std::getenv("TMPDIR");
    return std::string(kTempEntry) + (folder && *folder ? folder : kLinuxTempDefault);
}

const char* BuildEnvironment() {
    const std::string temp = TempEntryToAdd();
    size_t size = 1 + temp.size() + 1;  // the closing empty string, TEMP
    for (char** e = environ; e && *e; ++e) size += std::strlen(*e) + 1;
    char* block = static_cast<char*>(std::malloc(size));
    if (!block) return "\0";
    char* p = block;
    for (char** e = environ; e && *e; ++e) {
        const size_t length = std::strlen(*e);
        std::memcpy(p, *e, length + 1);
        p += length + 1;
    }
    if (!temp.empty()) {
        std::memcpy(p, temp.c_str(), temp.size() + 1);
        p += temp.size() + 1;
    }
    *p = '\0';
    return block;
}

// The Windows directory as a Linux path (UTF-8).
void WindowsDirectoryLinux(char* path, size_t capacity) {
    const char* folder = std::getenv("KELVORSFX_WINDIR");
    if (folder && *folder) {
        std::snprintf(path, capacity, "%s", folder);
    } else {
        const char* home = std::getenv("HOME");
        std::snprintf(path, capacity, "%s/.kelvorsfx", home && *home ? home : "");
    }
}

char* Trim(char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    char* end = text + std::strlen(text);
    while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n')) --end;
    *end = '\0';
    return text;
}

bool SameName(const char* a, const char* b) { return lstrcmpi(a, b) == 0; }

// Looks the key up in WIN.INI; the value (trimmed, quotes around it removed)
// into `value` in UTF-8. False when the file, the section or the key is
// missing.
bool FindProfileValue(const char* section, const char* key, char* value, size_t capacity) {
    char folder[kLinuxPathSize], path[kLinuxPathSize + 16];  // the folder and "/WIN.INI"
    WindowsDirectoryLinux(folder, sizeof folder);
    FILE* file = nullptr;
    static const char* const kNames[] = {"WIN.INI", "win.ini"};
    for (const char* name : kNames) {
        std::snprintf(path, sizeof path, "%s/%s", folder, name);
        if ((file = std::fopen(path, "r")) != nullptr) break;
    }
    if (!file) return false;
    bool inSection = false, found = false;
    char* line = nullptr;
    size_t lineSize = 0;
    while (!found && getline(&line, &lineSize, file) >= 0) {
        char* text = Trim(line);
        if (*text == ';' || *text == '\0') continue;
        if (*text == '[') {
            char* close = std::strchr(text, ']');
            if (close) *close = '\0';
            inSection = SameName(Trim(text + 1), section);
            continue;
        }
        char* equals = std::strchr(text, '=');
        if (!inSection || !equals) continue;
        *equals = '\0';
        if (!SameName(Trim(text), key)) continue;
        char* v = Trim(equals + 1);
        const size_t length = std::strlen(v);
        if (length >= 2 && (v[0] == '"' || v[0] == '\'') && v[length - 1] == v[0]) {
            v[length - 1] = '\0';
            ++v;
        }
        std::snprintf(value, capacity, "%s", v);
        found = true;
    }
    std::free(line);
    std::fclose(file);
    return found;
}

}  // namespace

const char* GetDOSEnvironment() {
    if (const char* block = seam_internal::EnvironmentOverride()) return block;
    if (!realEnvironment) realEnvironment = BuildEnvironment();
    return realEnvironment;
}

UINT GetWindowsDirectory(char* buffer, UINT size) {
    char folder[kLinuxPathSize];
    WindowsDirectoryLinux(folder, sizeof folder);
    const size_t length = std::strlen(folder);
    if (length + 1 > size) return static_cast<UINT>(length + 1);  // as Windows: the size it needs
    std::memcpy(buffer, folder, length + 1);
    return static_cast<UINT>(length);
}

int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    char value[kLinuxPathSize];
    const char* result;
    if (section && key && FindProfileValue(section, key, value, sizeof value)) {
        result = value;
    } else {
        result = defaultValue ? defaultValue : "";
    }
    // Cut to the buffer, as Windows does, at a character boundary.
    const int length = static_cast<int>(Utf8CutLength(result, static_cast<size_t>(size - 1)));
    std::memmove(buffer, result, static_cast<size_t>(length));
    buffer[length] = '\0';
    return length;
}

}  // namespace host
