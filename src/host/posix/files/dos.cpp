// The DOS file primitives on Linux (file_primitives.h), answered with
// POSIX calls on the paths that paths.cpp maps, and the one DOS service that
// stays with the host (0Eh, select disk). The services themselves, their
// handle table, held writes, read-ahead and error choices, are written once
// in dos_files.cpp.
//
// Relies on: the path mapping, codepages.cpp for names that go back to the
// caller, links.cpp for the ways that pass no link.
//
// Subtle:
// - DOS tells "file not found" (2) from "path not found" (3): after ENOENT
//   we look whether the folder above exists.
// - A write that the disk cannot take in full is not a failure in DOS: it
//   returns fewer bytes than asked; the file layer decides.
// - Opening a folder succeeds on Linux but not in DOS (access denied).
// - Linux has no 8.3 names: the short form of a path is its full form, and
//   the find records carry the name as it is.
// - close(2) may report a write that failed late (network file systems do):
//   that is a write failure like a held write's. EINTR is none: the
//   descriptor is gone and Linux does not say the bytes were lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/charset.h"
#include "host/common/dos_services.h"
#include "host/common/file_primitives.h"
#include "host/common/run_memory.h"
#include "host/common/seam_state.h"
#include "host/little_endian.h"
#include "host/path_separators.h"
#include "host/posix/posix_host.h"

namespace host {
namespace {

using files::Disposition;
using files::PlatformFile;

using posix::kLinuxPathSize;

// Answers of 71A0h: the longest name (and the longest path, kDosMaxPath).
constexpr DWORD kVolumeMaxName = 255;  // NAME_MAX on Linux

int Descriptor(files::PlatformFile file) { return static_cast<int>(file) - 1; }

// Copies a path into `size` bytes, cut to fit; unlike strncpy it leaves the
// rest of the buffer alone (filling 4 KiB per copy showed in the profile).
void CopyPath(char* to, const char* from, size_t size) {
    const size_t length = strnlen(from, size - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

// --- errors -------------------------------------------------------------

// DOS's answer to a missing entry: 2 when the folder above it exists, else 3.
WORD NotFound(const char* linuxPath) {
    char folder[kLinuxPathSize];
    CopyPath(folder, linuxPath, sizeof folder);
    char* slash = std::strrchr(folder, '/');
    if (!slash) return kDosFileNotFound;  // relative to the current folder, which exists
    if (slash == folder)
        slash[1] = '\0';  // the root
    else
        *slash = '\0';
    if (run_memory::KnownFolder(folder)) return kDosFileNotFound;  // the run made or found it
    struct stat info;
    if (stat(folder, &info) == 0 && S_ISDIR(info.st_mode)) return kDosFileNotFound;
    return kDosPathNotFound;
}

WORD PathError(int error, const char* linuxPath) {
    switch (error) {
        case ENOENT:
            return NotFound(linuxPath);
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kDosPathNotFound;
        case EMFILE:
        case ENFILE:
            return kDosTooManyOpenFiles;
        case EEXIST:
            return kDosFileExists;
        default:
            return kDosAccessDenied;  // EACCES, EPERM, EROFS, EISDIR, EBUSY ...
    }
}

// Maps the DOS path in a register to Linux; false (and the DOS error set)

int AccessFlags(WORD access) {
    return access == kOpenAccessReadOnly ? O_RDONLY : access == kOpenAccessWriteOnly ? O_WRONLY : O_RDWR;
}

// --- opening ------------------------------------------------------------

// Opens with `flags`; refuses folders as DOS does. -1 with *error set. The
// services have made sure of a free DOS handle before.
//
// An open that may write (or create) reaches the file only through folders
// that are no links, and never follows a link in the file's own place: with
// `replaceLink` (the file is to be emptied or made anew) such a link, a file
// with other links and another user's file are removed and a new file made
// where they were, otherwise the open is refused; nothing but a regular file
// is opened, without waiting (open_for_writing.cpp).
// An open for reading follows links as any reader would: the program's own
// file, say, may be reached through one.
int OpenDescriptor(const char* linuxPath, int flags, WORD* error, bool replaceLink = false) {
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT);
    const int openFlags = flags | O_CLOEXEC | (writes ? O_NOFOLLOW : 0);
    int fd;
    if (writes) {
        fd = posix::OpenForWriting(linuxPath, openFlags, replaceLink);
    } else {
        do {
            fd = open(linuxPath, openFlags, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        *error = PathError(errno, linuxPath);
        return -1;
    }
    // Only an open for reading succeeds on a folder; one for writing fails
    // with EISDIR, and a file just created is none.
    struct stat info;
    if ((flags & O_ACCMODE) == O_RDONLY && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        *error = kDosAccessDenied;
        return -1;
    }
    return fd;
}

// What an open did to the file it opened.

// --- DOS date and time --------------------------------------------------

void ToDosTime(time_t when, WORD* date, WORD* time) {
    struct tm local;
    localtime_r(&when, &local);
    int year = local.tm_year + 1900 - 1980;
    if (year < 0) {  // before DOS's epoch: its first day
        *date = (1 << 5) | 1;
        *time = 0;
        return;
    }
    if (year > 127) year = 127;
    *date = static_cast<WORD>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    *time = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

long ZoneOffsetAt(time_t when) {
    struct tm local;
    localtime_r(&when, &local);
    return local.tm_gmtoff;
}

// DOS times are local. The zone is read once per run: mktime would look at
// the zone file again at every call (glibc stats it), localtime_r after
// tzset does not. The local time is taken as UTC and moved by the zone's
// offset; on a day whose offset changes (a clock moved for summer time),
// where an hour is missing or occurs twice, mktime decides as it always has.
time_t FromDosTime(WORD date, WORD time) {
    static bool zoneRead = false;
    if (!zoneRead) {
        tzset();
        zoneRead = true;
    }
    struct tm local = {};
    local.tm_year = 1980 + (date >> 9) - 1900;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    struct tm asUniversal = local;
    const time_t universal = timegm(&asUniversal);  // out-of-range fields carry over as in mktime
    constexpr time_t kDay = 24 * 60 * 60;
    const long offset = ZoneOffsetAt(universal);
    if (ZoneOffsetAt(universal - kDay) == offset && ZoneOffsetAt(universal + kDay) == offset)
        return universal - offset;
    local.tm_isdst = -1;  // let the zone rules decide
    return mktime(&local);
}

// 100-nanosecond steps since 1601-01-01 UTC, as the long-name find reports.
constexpr uint64_t kEpochDifference = 11644473600ull;  // seconds from 1601 to 1970
constexpr uint64_t kFileTimeSteps = 10000000ull;       // steps per second

uint64_t ToFileTime(const struct timespec& when) {
    return (static_cast<uint64_t>(when.tv_sec) + kEpochDifference) * kFileTimeSteps +
           static_cast<uint64_t>(when.tv_nsec) / 100;
}

// --- finding ------------------------------------------------------------

BYTE AttributesOf(const char* name, const struct stat& info) {
    BYTE attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= kAttrDirectory;
    else if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
        attributes |= kAttrArchive;  // a link: a file to replace
    else
        attributes |= kAttrSystem;  // devices, sockets, pipes
    if (!(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attributes |= kAttrReadOnly;
    if (name[0] == '.') attributes |= kAttrHidden;
    return attributes;
}

// The entry that the last find looked at, and whether it was a link: the
// program's next find is most often for the next folder in, right behind
// it, and then needs no second look at it.
struct LastFound {
    char path[kLinuxPathSize];
    bool isLink;
    bool valid;
} lastFound;

// Whether the folder that holds the last component of `linuxPath` is a link.
bool BehindLink(const char* linuxPath) {
    const char* slash = std::strrchr(linuxPath, '/');
    const size_t folderLength = slash ? static_cast<size_t>(slash - linuxPath) : 0;
    if (lastFound.valid && slash && std::strncmp(lastFound.path, linuxPath, folderLength) == 0 &&
        lastFound.path[folderLength] == '\0')
        return lastFound.isLink;
    return posix::HeldByLink(linuxPath);
}

// Finds the entry that the last component of `linuxPath` names: 0, or a DOS
// error. The name is taken literally: "*", "?", "[" and
// "]" are ordinary characters of a Linux name, and no caller looks for more
// than the one name it holds. A symbolic link is reported as itself, as an
// ordinary file, and nothing right behind one is reported as there: the
// program asks about a path's folders from the outermost in, so a link
// further out has been met first (links.cpp).
WORD FindEntry(const char* linuxPath, struct stat* info, BYTE* record) {
    const bool behindLink = BehindLink(linuxPath);
    lastFound.valid = false;
    if (behindLink) return kDosPathNotFound;
    if (fstatat(AT_FDCWD, linuxPath, info, AT_SYMLINK_NOFOLLOW) != 0) return PathError(errno, linuxPath);
    if (std::strlen(linuxPath) < sizeof lastFound.path) {
        std::strcpy(lastFound.path, linuxPath);
        lastFound.isLink = S_ISLNK(info->st_mode) && !posix::AtOrAboveTarget(linuxPath);
        lastFound.valid = true;
    }
    const char* slash = std::strrchr(linuxPath, '/');
    const char* name = slash ? slash + 1 : linuxPath;
    std::memset(record, 0, kFindDataSize);  // no 8.3 names: the long one serves as both
    Put32(record + kFindDataAttributes, AttributesOf(name, *info));
    // Linux keeps no creation time: the last write stands in for it.
    const struct {
        int offset;
        const struct timespec* time;
    } times[] = {{kFindDataCreationTime, &info->st_mtim},
                 {kFindDataAccessTime, &info->st_atim},
                 {kFindDataWriteTime, &info->st_mtim}};
    for (const auto& entry : times) {
        const uint64_t value = ToFileTime(*entry.time);
        Put32(record + entry.offset, static_cast<DWORD>(value));
        Put32(record + entry.offset + 4, static_cast<DWORD>(value >> 32));
    }
    const uint64_t size = static_cast<uint64_t>(info->st_size);
    Put32(record + kFindDataSizeHigh, static_cast<DWORD>(size >> 32));
    Put32(record + kFindDataSizeLow, static_cast<DWORD>(size));
    CopyPath(reinterpret_cast<char*>(record + kFindDataLongName), name, kFindDataLongNameSize);
    return 0;
}

}  // namespace

namespace dos {

void SelectDisk(DosRegisters* r) {  // 0Eh
    posix::SelectDrive(r->dx & 0xFF);
    SetAl(r, posix::kDriveCount);
    Succeed(r);
}

}  // namespace dos

// --- the primitives -----------------------------------------------------

bool files::PathFromDos(const void* dosPath, char* hostPath) {
    return posix::DosPathToLinux(static_cast<const char*>(dosPath), hostPath, kLinuxPathSize);
}

// The name as it is on disk (the program's UTF-8), cut at a character
// boundary; `at` may be where the name is.
void files::NameToDos(const char* hostName, BYTE* at, int size) {
    const size_t kept = Utf8CutLength(hostName, static_cast<size_t>(size - 1));
    std::memmove(at, hostName, kept);
    std::memset(at + kept, 0, static_cast<size_t>(size) - kept);
}

// A missing file is created first where the disposition lets it be: extracting
// into a fresh folder is the common case, and its open then takes one call
// where trying the existing file first takes two and a look at the folder.
bool files::Open(const char* hostPath, WORD access, WORD /*sharing: no meaning here*/,
                 Disposition disposition, BYTE /*attributes: new files get the umask's*/, PlatformFile* file,
                 bool* created, WORD* error) {
    const int flags = AccessFlags(access);
    const bool mayCreate = MayCreate(disposition);
    const bool truncate = Empties(disposition);
    WORD createError = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {  // a second round if the file came or went meanwhile
        if (mayCreate) {
            const int fd = OpenDescriptor(hostPath, flags | O_CREAT | O_EXCL, &createError);
            if (fd >= 0) {
                *file = fd + 1;
                *created = true;
                return true;
            }
            if (createError != kDosFileExists || disposition == Disposition::kCreateNew) {
                *error = createError;
                return false;
            }
        }
        const int fd = OpenDescriptor(hostPath, flags | (truncate ? O_TRUNC : 0), error, truncate);
        if (fd >= 0) {
            *file = fd + 1;
            *created = false;
            return true;
        }
        if (*error != kDosFileNotFound || !mayCreate) return false;
    }
    *error = createError;  // a name that is there and yet opens as missing: a link to nothing
    return false;
}

bool files::Close(PlatformFile file, WORD* error) {
    const int status = close(Descriptor(file));
    const int failure = seam_internal::CloseShouldFail() ? EIO : status == 0 ? 0 : errno;
    if (failure == 0 || failure == EINTR) return true;
    *error = failure == ENOSPC || failure == EDQUOT ? kDosDiskFull : kDosWriteFault;
    return false;
}

bool files::ReadHere(PlatformFile file, BYTE* into, WORD count, WORD* got, WORD* error) {
    WORD done = 0;
    while (done < count) {
        const ssize_t n = read(Descriptor(file), into + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (done > 0) break;
            *error = errno == EBADF ? kDosAccessDenied : kDosReadFault;
            return false;
        }
        if (n == 0) break;  // end of file
        done = static_cast<WORD>(done + n);
    }
    *got = done;
    return true;
}

bool files::WriteHere(PlatformFile file, const BYTE* data, DWORD count, DWORD* written, WORD* error) {
    DWORD done = 0;
    bool refused = false;
    while (done < count) {
        const ssize_t n = write(Descriptor(file), data + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (done == 0 && errno != ENOSPC && errno != EFBIG && errno != EDQUOT) {
                *error = errno == EBADF ? kDosAccessDenied : kDosWriteFault;
                refused = true;
            }
            break;
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    *written = done;
    return !refused;
}

bool files::CutHere(PlatformFile file, WORD* error) {
    const int fd = Descriptor(file);
    const off_t here = lseek(fd, 0, SEEK_CUR);
    if (here >= 0 && ftruncate(fd, here) == 0) return true;
    *error = errno == EBADF || errno == EINVAL ? kDosAccessDenied : kDosWriteFault;
    return false;
}

bool files::SeekTo(PlatformFile file, BYTE origin, int64_t distance, int64_t* position, WORD* error) {
    const int whence = origin == kSeekFromStart ? SEEK_SET : origin == kSeekFromCurrent ? SEEK_CUR : SEEK_END;
    const off_t at = lseek(Descriptor(file), static_cast<off_t>(distance), whence);
    if (at < 0) {
        *error = kDosSeekError;
        return false;
    }
    *position = at;
    return true;
}

// Every failure of pread is DOS's read fault, as for a plain read.
bool files::ReadAt(PlatformFile file, int64_t offset, BYTE* into, DWORD count, DWORD* got, WORD* error) {
    ssize_t n;
    do n = pread(Descriptor(file), into, count, static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        *error = kDosReadFault;
        return false;
    }
    *got = static_cast<DWORD>(n);
    return true;
}

bool files::SizeOf(PlatformFile file, int64_t* size, WORD* error) {
    struct stat info;
    if (fstat(Descriptor(file), &info) != 0) {
        *error = kDosSeekError;
        return false;
    }
    *size = info.st_size;
    return true;
}

void files::SetWriteTime(PlatformFile file, WORD date, WORD time) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // DOS keeps one time: the last write
    times[1].tv_sec = FromDosTime(date, time);
    times[1].tv_nsec = 0;
    futimens(Descriptor(file), times);  // EPERM on a file of another user that we may write: not asked
}

// A descriptor that cannot say is "any file" to the services.
bool files::IdentityOf(PlatformFile file, Identity* identity) {
    struct stat info;
    if (fstat(Descriptor(file), &info) != 0) return false;
    *identity = Identity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

// Made only in a folder reached without passing a link (links.cpp).
bool files::MakeFolder(const char* hostPath, WORD* error) {
    posix::HoldingFolder holding;
    int status = -1;
    if (posix::OpenHoldingFolder(hostPath, &holding)) {
        status = mkdirat(holding.fd, holding.name, 0777);
        const int failure = errno;
        posix::CloseHoldingFolder(holding);
        errno = failure;
    }
    if (status == 0) return true;
    *error = errno == ENOENT ? kDosPathNotFound : PathError(errno, hostPath);
    return false;
}

bool files::ChangeFolder(const char* hostPath, WORD* error) {
    if (chdir(hostPath) == 0) return true;
    *error = errno == ENOENT ? kDosPathNotFound : PathError(errno, hostPath);
    return false;
}

files::FindResult files::FindFirst(const char* hostPath, BYTE allowed, BYTE required, BYTE* record,
                                   PlatformSearch* search, WORD* error) {
    *search = 0;  // a search keeps nothing between its calls
    struct stat info;
    *error = FindEntry(hostPath, &info, record);
    if (*error) return FindResult::kFailed;
    return AttributesPass(Little32(record + kFindDataAttributes), allowed, required) ? FindResult::kFound
                                                                                     : FindResult::kHeldBack;
}

void files::EndSearch(PlatformSearch) {}

void files::DosTimeOf(const BYTE* fileTime, WORD* date, WORD* time) {
    const uint64_t steps = (static_cast<uint64_t>(Little32(fileTime + 4)) << 32) | Little32(fileTime);
    ToDosTime(static_cast<time_t>(steps / kFileTimeSteps) - static_cast<time_t>(kEpochDifference), date,
              time);
}

bool files::FullPath(const void* dosPath, BYTE form, char* oemResult, WORD* error) {
    const char* source = static_cast<const char*>(dosPath);
    const bool hasDrive = ((source[0] | 0x20) >= 'a' && (source[0] | 0x20) <= 'z') && source[1] == ':';
    const char* rest = hasDrive ? source + 2 : source;
    int length;
    if (IsSeparator(*rest)) {
        length = std::snprintf(oemResult, kHostPathSize, "%s", source);
    } else if (hasDrive && ((source[0] | 0x20) - 'a') != posix::CurrentDrive()) {
        length = std::snprintf(oemResult, kHostPathSize, "%c:\\%s", source[0], rest);
    } else {
        char cwd[kLinuxPathSize];
        if (!getcwd(cwd, sizeof cwd)) {
            *error = kDosPathNotFound;
            return false;
        }
        const bool atRoot = std::strcmp(cwd, "/") == 0;
        length = std::snprintf(oemResult, kHostPathSize, "%s%s%s", atRoot ? "" : cwd,
                               *rest || atRoot ? "/" : "", rest);
    }
    if (length < 0 || length >= kHostPathSize) {
        *error = kDosPathNotFound;
        return false;
    }
    if (form != kPathFormFull) {  // the short and the long form name an existing entry
        char path[kLinuxPathSize];
        struct stat info;
        if (!posix::DosPathToLinux(oemResult, path, sizeof path)) {
            *error = kDosPathNotFound;
            return false;
        }
        if (stat(path, &info) != 0) {
            *error = PathError(errno, path);
            return false;
        }
    }
    return true;
}

// One volume answer for every root: Linux names no file system per drive.
const files::VolumeFacts* files::VolumeInfo(const char* /*hostRoot*/, WORD* /*error*/) {
    static const VolumeFacts kLinuxVolume = {"LINUX", 0, kVolumeMaxName};
    return &kLinuxVolume;
}

}  // namespace host
