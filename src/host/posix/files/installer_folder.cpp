// The installer mode's folder on Linux: made by mkdtemp under TMPDIR (else
// /tmp), removed again without following a link, and the Unix mode of an
// extracted file.
//
// Subtle points:
// - The folder's path goes back to the program as a DOS path, on a drive
//   whose folder holds it (KELVORSFX_DRIVE_X, else "/"), in UTF-8 as it
//   stands.
// - The removal holds each folder open and works relative to it: a link
//   that the command left inside, or a folder it swapped for a link, is
//   unlinked as an entry and never entered. A folder that the command made
//   unwritable for its owner is given the owner's rights back first, since
//   it lies in our own folder and would otherwise stay behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/installer.h"
#include "host/posix/posix_host.h"

namespace host {
namespace {

constexpr char kFolderPattern[] = "/kelvorsfx-XXXXXX";  // mkdtemp fills in the X's
constexpr char kFallbackTemp[] = "/tmp";
constexpr mode_t kPermissionBits = 07777;  // permissions with set-uid, set-gid and sticky
constexpr mode_t kAccessBits = 0777;       // read, write and execute for owner, group, other

// "X:" and the rest of `linuxPath` with backslashes, on the last drive whose
// folder holds the path; false when none does or the path does not fit.
bool LinuxToDosPath(const char* linuxPath, char* dosPath, int size) {
    for (int drive = posix::kDriveCount - 1; drive >= 0; --drive) {
        char root[posix::kLinuxPathSize];
        posix::DriveRoot(drive, root, sizeof root);
        const size_t rootLength = std::strcmp(root, "/") == 0 ? 0 : std::strlen(root);
        if (std::strncmp(linuxPath, root, rootLength) != 0 || linuxPath[rootLength] != '/') continue;
        const char* rest = linuxPath + rootLength;
        char dos[posix::kLinuxPathSize];
        dos[0] = static_cast<char>('A' + drive);
        dos[1] = ':';
        if (std::strlen(rest) >= sizeof dos - 2) return false;
        std::strcpy(dos + 2, rest);
        for (char* p = dos; *p; ++p)
            if (*p == '/') *p = '\\';
        if (static_cast<int>(std::strlen(dos)) >= size) return false;
        std::strcpy(dosPath, dos);
        return true;
    }
    return false;
}

// A new folder under `base`, in its absolute form; false when none is made.
bool MakeFolderUnder(const char* base, char* made, size_t capacity) {
    char pattern[posix::kLinuxPathSize];
    size_t length = std::strlen(base);
    while (length > 1 && base[length - 1] == '/') --length;
    if (length + sizeof kFolderPattern > sizeof pattern) return false;
    std::memcpy(pattern, base, length);
    std::memcpy(pattern + length, kFolderPattern, sizeof kFolderPattern);
    if (!mkdtemp(pattern)) return false;  // mode 0700, and never a name that exists
    char absolute[PATH_MAX];
    if (!realpath(pattern, absolute) || std::strlen(absolute) >= capacity) {
        rmdir(pattern);
        return false;
    }
    std::strcpy(made, absolute);
    return true;
}

// Everything inside the open folder `fd`; false when something stays.
bool ClearFolder(int fd) {
    const int listed = dup(fd);
    DIR* folder = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!folder) {
        if (listed >= 0) close(listed);
        return false;
    }
    bool all = true;
    while (const dirent* entry = readdir(folder)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat info;
        if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            all = false;
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            // Files, links of every kind, sockets: the entry itself goes.
            if (unlinkat(fd, name, 0) != 0) all = false;
            continue;
        }
        const int inner = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            all = false;
            continue;
        }
        if ((info.st_mode & S_IRWXU) != S_IRWXU) fchmod(inner, (info.st_mode & kPermissionBits) | S_IRWXU);
        const bool emptied = ClearFolder(inner);
        close(inner);
        if (!emptied || unlinkat(fd, name, AT_REMOVEDIR) != 0) all = false;
    }
    closedir(folder);
    return all;
}

// The umask can only be read by setting it; it is put back at once. Read
// once: the program never changes it, and a run sets many modes.
mode_t ProcessUmask() {
    static const mode_t mask = [] {
        const mode_t current = umask(0);
        umask(current);
        return current;
    }();
    return mask;
}

// The regular file at `linuxPath`, opened without following a link in any
// component and without waiting on a pipe put there; -1 when it cannot be.
int OpenFileWithoutLinks(const char* linuxPath) {
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = posix::OpenWithoutLinks(linuxPath, kFlags, 0);
    if (fd < 0 && (errno == ENOSYS || errno == ELOOP)) {  // as the DOS services' own opens do
        posix::HoldingFolder holding;
        if (!posix::OpenHoldingFolder(linuxPath, &holding)) return -1;
        fd = openat(holding.fd, holding.name, kFlags);
        posix::CloseHoldingFolder(holding);
    }
    return fd;
}

}  // namespace

BOOL CreateFreshTempFolder(char* folder, int size) {
    const char* bases[] = {std::getenv("TMPDIR"), kFallbackTemp};
    for (const char* base : bases) {
        if (!base || !*base) continue;
        char made[posix::kLinuxPathSize];
        if (!MakeFolderUnder(base, made, sizeof made)) continue;
        if (LinuxToDosPath(made, folder, size)) return TRUE;
        rmdir(made);
    }
    return FALSE;
}

BOOL RemoveFolderTree(const char* folder) {
    char linuxPath[posix::kLinuxPathSize];
    if (!posix::DosPathToLinux(folder, linuxPath, sizeof linuxPath)) return FALSE;
    bool removed;
    const int fd = open(linuxPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Gone already, or no longer a folder (a link put in its place): the
        // entry itself is removed, whatever it points to is not touched.
        removed = errno == ENOENT || unlink(linuxPath) == 0;
    } else {
        fchmod(fd, S_IRWXU);
        const bool emptied = ClearFolder(fd);
        close(fd);
        removed = emptied && rmdir(linuxPath) == 0;
    }
    if (!removed) std::fprintf(stderr, "%s\n", linuxPath);
    return removed ? TRUE : FALSE;
}

BOOL KeepsFileModes() { return TRUE; }

void SetFileMode(const char* path, WORD mode) {
    char linuxPath[posix::kLinuxPathSize];
    if (!posix::DosPathToLinux(path, linuxPath, sizeof linuxPath)) return;
    const mode_t wanted = (mode & kAccessBits) & ~ProcessUmask();
    // Most files already have the mode they were made with (0666 less the
    // umask), and one look says so. A look that a link on the way led astray
    // changes nothing either; only a file that needs another mode is opened,
    // without passing a link, and changed.
    struct stat info;
    if (posix::LookWithoutFollowing(linuxPath, &info) && S_ISREG(info.st_mode) &&
        (info.st_mode & kPermissionBits) == wanted)
        return;
    const int fd = OpenFileWithoutLinks(linuxPath);
    if (fd < 0) return;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & kPermissionBits) != wanted)
        fchmod(fd, wanted);
    close(fd);
}

}  // namespace host
