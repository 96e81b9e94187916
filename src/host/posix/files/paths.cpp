// The mapping from DOS paths to Linux paths: a drive letter stands for a
// folder (KELVORSFX_DRIVE_X, else "/") and either separator becomes "/"; the
// name's bytes are the program's UTF-8 and land on disk as they are, so that
// "\daten\märz.txt" is "/daten/märz.txt".
//
// Subtle: DOS keeps a current folder per drive, Linux one per process. A
// relative path, and "X:name" on the current drive, are relative to the
// process's folder (3Bh moves it); "X:name" on another drive is taken from
// that drive's root. "." and ".." are left to the file system: deciding
// which member names are safe is done above the platform layer.
#include <cstdlib>
#include <cstring>

#include "host/path_separators.h"
#include "host/posix/posix_host.h"

namespace host {
namespace posix {
namespace {

int currentDrive = kDefaultDrive;

// Appends `text` to out; false when it does not fit.
bool Append(char* out, size_t capacity, size_t* length, const char* text) {
    const size_t n = std::strlen(text);
    if (*length + n >= capacity) return false;
    std::memcpy(out + *length, text, n + 1);
    *length += n;
    return true;
}

}  // namespace

int DriveOf(const char* path) {
    const char letter = path[0];
    if (path[1] != ':') return -1;
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    return -1;
}

int CurrentDrive() { return currentDrive; }

void SelectDrive(int drive) {
    if (drive >= 0 && drive < kDriveCount) currentDrive = drive;
}

void DriveRoot(int drive, char* linuxPath, size_t capacity) {
    char name[] = "KELVORSFX_DRIVE_X";
    name[sizeof name - 2] = static_cast<char>('A' + drive);
    const char* root = std::getenv(name);
    if (!root || !*root) root = "/";
    size_t length = std::strlen(root);
    while (length > 1 && root[length - 1] == '/') --length;  // "/srv/c/" is "/srv/c"
    if (length >= capacity) length = capacity - 1;
    std::memcpy(linuxPath, root, length);
    linuxPath[length] = '\0';
}

bool DosPathToLinux(const char* dosPath, char* linuxPath, size_t capacity) {
    if (capacity == 0) return false;
    linuxPath[0] = '\0';
    size_t length = 0;
    const char* rest = dosPath;
    const int drive = DriveOf(dosPath);
    if (drive >= 0) {
        rest = dosPath + 2;
        if (IsSeparator(*rest) || drive != currentDrive) {
            char root[kLinuxPathSize];
            DriveRoot(drive, root, sizeof root);
            if (std::strcmp(root, "/") != 0 && !Append(linuxPath, capacity, &length, root)) return false;
            if (!IsSeparator(*rest) && !Append(linuxPath, capacity, &length, "/")) return false;
        }
    }
    // The name: separators become '/'; the bytes are UTF-8 already. Copied
    // straight behind the drive's folder: every DOS call with a path comes
    // here, several per member.
    const size_t nameLength = std::strlen(rest);
    if (nameLength >= kLinuxPathSize || length + nameLength >= capacity) return false;
    for (size_t i = 0; i <= nameLength; ++i) linuxPath[length + i] = rest[i] == '\\' ? '/' : rest[i];
    return true;
}

}  // namespace posix
}  // namespace host
