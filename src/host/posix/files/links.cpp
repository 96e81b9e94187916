// Folders reached without following a symbolic link. The DOS services that
// make or write entries (create, open for writing, make folder) work
// relative to the folder that holds the path's last component, opened this
// way; so a link that someone planted in the target, where a folder of a
// member's path goes, is never passed through. A link there behaves as
// what DOS would see in its place: an entry that is not a folder. The finds
// only look at the folder that holds the entry (HeldByLink): the program
// asks about a path's folders from the outermost in, so a link further out
// has been reported by an earlier find, and a find changes nothing.
//
// The folder the person chose (SetTargetFolder) and everything above it are
// theirs: a linked home or data folder is followed as the system resolves
// it. Paths below it are walked from the target folder's own descriptor,
// opened once it exists and kept for the run, so a link swapped in above it
// later changes nothing either. A path that is neither (no target told, or
// one outside it) is walked from the root or the current folder, as before.
//
// The kernel resolves the whole folder part in one call when it offers
// openat2 with RESOLVE_NO_SYMLINKS (Linux 5.6); elsewhere each component is
// opened in turn with O_NOFOLLOW, relative to the one before. Either way a
// link swapped in between two checks cannot redirect the walk: every step
// holds the folder it reached, not its name.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/common/run_memory.h"
#include "host/common/target_standing.h"
#include "host/posix/posix_host.h"

namespace host {
namespace posix {
namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

bool kernelWalks = true;  // until openat2 turns out to be missing

// The run's target folder as a Linux path (empty: none told), and its
// descriptor once it could be opened (-1 until then).
char targetFolder[kLinuxPathSize];
int targetDescriptor = -1;

using target::Standing;

// Where a Linux path stands to the target folder.
Standing StandingOf(const char* path, const char** rest) {
    return target::StandingOf(targetFolder, path, "/", rest);
}

// The target folder, opened as the system resolves it (links followed).
int TargetDescriptor() {
    if (targetDescriptor < 0) targetDescriptor = open(targetFolder, kFolderFlags);
    return targetDescriptor;
}

// One component after the other, each relative to the folder before it,
// starting at the root for a full path, else at the folder `start` stands for.
int OpenFolderByComponents(int start, const char* folder) {
    int fd = folder[0] == '/' ? open("/", kFolderFlags) : openat(start, ".", kFolderFlags);
    const char* p = folder;
    while (fd >= 0 && *p) {
        while (*p == '/') ++p;
        const char* end = p;
        while (*end && *end != '/') ++end;
        const size_t length = static_cast<size_t>(end - p);
        if (length == 0) break;
        char component[kLinuxPathSize];
        if (length >= sizeof component) {
            close(fd);
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(component, p, length);
        component[length] = '\0';
        // O_NOFOLLOW with O_PATH would hand back the link itself: look first.
        struct stat info;
        int next = -1;
        if (fstatat(fd, component, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(info.st_mode)) {
                errno = ELOOP;
            } else {
                next = openat(fd, component, kFolderFlags | O_NOFOLLOW);
            }
        }
        const int error = errno;
        close(fd);
        errno = error;
        fd = next;
        p = end;
    }
    return fd;
}

}  // namespace

bool AtOrAboveTarget(const char* linuxPath) {
    const char* rest;
    return StandingOf(linuxPath, &rest) == Standing::kAtOrAbove;
}

int OpenWithoutLinks(const char* linuxPath, int flags, mode_t mode) {
    int from = AT_FDCWD;
    const char* rest;
    switch (StandingOf(linuxPath, &rest)) {
        case Standing::kAtOrAbove:
            return open(linuxPath, flags, mode);
        case Standing::kBelow:
            from = TargetDescriptor();
            if (from < 0) return -1;
            linuxPath = rest;
            break;
        case Standing::kElsewhere:
            break;
    }
#ifdef SYS_openat2
    if (kernelWalks) {
        struct open_how how = {};
        how.flags = static_cast<uint64_t>(flags);
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const int fd = static_cast<int>(syscall(SYS_openat2, from, linuxPath, &how, sizeof how));
        if (fd >= 0) return fd;
        if (errno == ENOSYS) kernelWalks = false;
        // A sandbox that filters unknown system calls may answer EPERM for
        // openat2 itself: the folder-by-folder walk then gives the real answer.
        if (errno != ENOSYS && errno != EPERM) return fd;
    }
#endif
    errno = ENOSYS;
    return -1;
}

bool OpenHoldingFolder(const char* linuxPath, HoldingFolder* holding) {
    const char* slash = std::strrchr(linuxPath, '/');
    holding->name = slash ? slash + 1 : linuxPath;
    if (slash && *holding->name == '\0') holding->name = ".";  // "/" or "x/": the folder itself
    if (!slash) {
        holding->fd = AT_FDCWD;
        return true;
    }
    char folder[kLinuxPathSize];
    const size_t length = slash == linuxPath ? 1 : static_cast<size_t>(slash - linuxPath);
    if (length >= sizeof folder) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(folder, linuxPath, length);
    folder[length] = '\0';
    int fd = OpenWithoutLinks(folder, kFolderFlags, 0);
    if (fd < 0 && errno == ENOSYS) {
        const char* rest;
        if (StandingOf(folder, &rest) != Standing::kBelow)
            fd = OpenFolderByComponents(AT_FDCWD, folder);
        else if (TargetDescriptor() >= 0)
            fd = OpenFolderByComponents(TargetDescriptor(), rest);
    }
    holding->fd = fd;
    return fd >= 0;
}

bool HeldByLink(const char* linuxPath) {
    const char* slash = std::strrchr(linuxPath, '/');
    if (!slash || slash == linuxPath) return false;  // the current folder or the root
    char folder[kLinuxPathSize];
    const size_t length = static_cast<size_t>(slash - linuxPath);
    if (length >= sizeof folder) return false;
    std::memcpy(folder, linuxPath, length);
    folder[length] = '\0';
    if (AtOrAboveTarget(folder)) return false;  // the person's own, link or not
    struct stat info;
    return fstatat(AT_FDCWD, folder, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

void CloseHoldingFolder(const HoldingFolder& holding) {
    if (holding.fd >= 0) close(holding.fd);
}

}  // namespace posix

void SetTargetFolder(const char* folder) {
    using namespace posix;
    if (targetDescriptor >= 0) close(targetDescriptor);
    targetDescriptor = -1;
    targetFolder[0] = '\0';
    if (folder && folder[0] != '\0' && !DosPathToLinux(folder, targetFolder, sizeof targetFolder))
        targetFolder[0] = '\0';  // a name that does not fit names no folder: nothing is the person's
    // A run begins with its folder and ends with an empty name: what it made
    // and saw is remembered in between, and only then.
    if (folder && folder[0] != '\0')
        run_memory::Start();
    else
        run_memory::Forget();
}

}  // namespace host
