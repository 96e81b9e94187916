// Opening a file to write or create it, for the DOS services that make or
// write entries. What stands at the name is judged by the descriptor that
// the open gave, never by an earlier look at the name, so nothing that
// appears there between a look and the open is written through:
// - no link is passed on the way below the target folder (links.cpp), and
//   a link in the file's own place is never followed (O_NOFOLLOW);
// - the open never waits: O_NONBLOCK, so a FIFO without a reader fails at
//   once and one with a reader opens; anything that is not a regular file
//   once opened (a FIFO, a device) is refused as a link is, and a socket
//   cannot be opened at all;
// - an open that empties the file does so only after that look (O_TRUNC is
//   taken off), so a file outside that a planted hard link reaches is never
//   cut;
// - an open that replaces the file (empties it or makes it anew) removes a
//   link, a file that has other links (a hard link planted in the target
//   reaches a file elsewhere) or a file of another user, and makes a new
//   file in its place, exclusively; where the entry cannot be removed, the
//   open fails with the removal's error.
// O_NONBLOCK stays on the descriptor: a regular file ignores it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/common/seam_state.h"
#include "host/posix/posix_host.h"

namespace host {
namespace posix {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, as every program makes files

enum class Verdict { kKeep, kReplace, kRefuse };

// What to do with a file that an open reached (not one it created): kRefuse
// with errno set.
Verdict Judge(int fd, int flags, bool replace) {
    struct stat info;
    if (fstat(fd, &info) != 0) return Verdict::kRefuse;
    if (!S_ISREG(info.st_mode)) {
        errno = EACCES;
        return Verdict::kRefuse;
    }
    if (replace && (info.st_nlink > 1 || info.st_uid != geteuid())) return Verdict::kReplace;
    if ((flags & O_TRUNC) && ftruncate(fd, 0) != 0) return Verdict::kRefuse;
    return Verdict::kKeep;
}

int OpenAt(int folder, const char* name, int flags) {
    int fd;
    do fd = openat(folder, name, flags, kNewFileMode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Keeps, refuses or (-2) hands back for replacing what `fd` opened.
int Settle(int fd, int flags, bool replace) {
    if (fd < 0 || ((flags & O_CREAT) && (flags & O_EXCL))) return fd;  // failed, or a new file
    const Verdict verdict = Judge(fd, flags, replace);
    if (verdict == Verdict::kKeep) return fd;
    const int error = errno;
    close(fd);
    errno = error;
    return verdict == Verdict::kReplace ? -2 : -1;
}

}  // namespace

int OpenForWriting(const char* linuxPath, int flags, bool replace) {
    const int openFlags = (flags & ~O_TRUNC) | O_NONBLOCK;
    seam_internal::BetweenLookAndOpen();
    // One call when nothing on the way is a link, which is the rule; only a
    // link met (or an old kernel) takes the walk below, which tells where it
    // stands.
    int fd;
    do fd = OpenWithoutLinks(linuxPath, openFlags, kNewFileMode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != ELOOP && errno != ENOSYS) return -1;
    fd = fd >= 0 ? Settle(fd, flags, replace) : -3;  // -3: not opened yet
    if (fd >= 0 || fd == -1) return fd;

    HoldingFolder holding{AT_FDCWD, linuxPath};
    if (!OpenHoldingFolder(linuxPath, &holding)) {
        if (errno == ENOENT) errno = ENOTDIR;  // the folder is missing
        return -1;
    }
    bool replacing = fd == -2;
    if (!replacing) {
        fd = Settle(OpenAt(holding.fd, holding.name, openFlags), flags, replace);
        replacing = fd == -2;
        if (fd < 0 && errno == ELOOP) {
            struct stat info;
            const bool isLink = fstatat(holding.fd, holding.name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISLNK(info.st_mode);
            if (!isLink)
                errno = ELOOP;  // a link further in: the path is not there
            else if (!replace)
                errno = EACCES;
            else
                replacing = true;
        }
    }
    if (replacing) {
        fd = unlinkat(holding.fd, holding.name, 0) == 0
                 ? OpenAt(holding.fd, holding.name, openFlags | O_CREAT | O_EXCL)
                 : -1;
    }
    const int error = errno;
    CloseHoldingFolder(holding);
    errno = error;
    return fd;
}

}  // namespace posix
}  // namespace host
