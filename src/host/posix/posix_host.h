// Private to the Linux host: what its files share with each other (the DOS
// path mapping, the current drive, the program's instance and its path).
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "host/types.h"

namespace host {
namespace posix {

constexpr size_t kLinuxPathSize = 4096;  // PATH_MAX on Linux
constexpr int kDriveCount = 26;          // A: to Z:
constexpr int kDefaultDrive = 2;         // C:, where a DOS program starts

// Maps a DOS path (UTF-8, backslashes or slashes, optional drive prefix)
// to the Linux path it names, in UTF-8. False when the result does not fit.
bool DosPathToLinux(const char* dosPath, char* linuxPath, size_t capacity);
// The drive that a path's "X:" prefix names (0 = A:), -1 when it has none.
// Reads the path's first two bytes.
int DriveOf(const char* path);
// The Linux folder that stands for a drive (0 = A:): KELVORSFX_DRIVE_<letter>
// or "/". Never ends in a slash unless it is "/".
void DriveRoot(int drive, char* linuxPath, size_t capacity);
// The drive that 0Eh selected last (0 = A:).
int CurrentDrive();
void SelectDrive(int drive);

// The folder that holds the last component of a Linux path, opened without
// following a symbolic link anywhere on the way (links.cpp), and that
// component: `fd` is for the *at calls (AT_FDCWD for a bare name). False,
// with errno set, when it cannot be reached; ELOOP means a link was met.
struct HoldingFolder {
    int fd;
    const char* name;  // points into the path; "." for the folder itself
};
bool OpenHoldingFolder(const char* linuxPath, HoldingFolder* holding);
// open() that follows no link anywhere on the path, the last component
// included, in one call (openat2); -1 with errno ELOOP when it met one, and
// ENOSYS where the kernel cannot do it.
int OpenWithoutLinks(const char* linuxPath, int flags, mode_t mode);
void CloseHoldingFolder(const HoldingFolder& holding);
// Whether the folder that holds the last component is itself a link (one
// at or above the target folder is the person's and counts as none).
bool HeldByLink(const char* linuxPath);
// What stands at the path's last component, not followed if it is a link:
// below the target folder looked at from its own descriptor, as the creates
// walk. Links on the way are followed, so the answer may only spare work
// that finds nothing to do, never decide a change. False with errno set.
bool LookWithoutFollowing(const char* linuxPath, struct stat* info);
// Whether the path is the run's target folder or a folder on the way to it
// (SetTargetFolder): links there are the person's own.
bool AtOrAboveTarget(const char* linuxPath);
// Opens a file to write or create it (open_for_writing.cpp): `flags` as for
// open(), with O_NOFOLLOW. No link is passed below the target folder, none
// in the file's own place is followed, nothing but a regular file is kept
// open, and none is emptied before its descriptor shows what it is. With
// `replace` (the file is to be emptied or made anew) a link, a file with
// other links or one of another user is removed and a new file made in its
// place. -1 with errno set; ENOTDIR when the file's folder is missing.
int OpenForWriting(const char* linuxPath, int flags, bool replace);

// Splits a command line as Windows splits it (winexec.cpp): the program is
// the first word or the text between the first pair of double quotes, the
// arguments follow the Windows C runtime's rules. The words go one after
// another, each NUL-terminated, into `words`, which holds at least
// 2 * (strlen(line) + 1) bytes; returns their count.
int SplitCommandLine(const char* line, char* words);

// The executable's Linux path (/proc/self/exe), resolved once. False when the
// system cannot say.
bool ExecutablePath(const char** path);
// The program's instance handle, as main() passes it to the driver.
HINSTANCE ProgramInstance();

// Writes the failure messages shown so far (the boxes with the error icon)
// to standard error, each once, as "<title>: <text>".
void ReportFailuresOnStandardError();

}  // namespace posix
}  // namespace host
