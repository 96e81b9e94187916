// The DOS services (INT 21h) on Linux: the classic file and folder services
// and the long-file-name services of Windows 95 (71xxh), answered with POSIX
// calls on the paths that paths.cpp maps. The shared entry (dos_dispatch.cpp)
// has passed the seams and picked the service; each reports as DOS does:
// carry clear with the results in the registers, or carry set with the DOS
// error code in AX.
//
// Relies on: dos_services.h, the path mapping, codepages.cpp for names that
// go back to the caller, the shared read-ahead (read_ahead.h) for the handles
// that read only.
//
// Subtle:
// - DOS handles are small numbers of our own (5 upwards, as DOS hands them
//   out after its five standard handles), never 0, mapped to descriptors.
//   An open makes sure of a free handle before it touches the file: a full
//   table must not leave a file created or emptied behind a failed open.
// - DOS tells "file not found" (2) from "path not found" (3): after ENOENT
//   we look whether the folder above exists.
// - A write that the disk cannot take in full is not a failure in DOS: it
//   returns fewer bytes than asked, carry clear; the file layer decides.
// - Opening a folder succeeds on Linux but not in DOS (access denied).
// - A seek from the start takes CX:DX as an unsigned position, as DOS does on
//   FAT32 volumes, so that offsets between 2 and 4 GiB are reached.
// - Linux has no 8.3 names: the short form of a path is its full form, and
//   the find records carry the name as it is.
// - A file opened for reading only is read ahead in large pieces
//   (read_ahead.h); reads and seeks on it answer exactly as plain ones.
// - Writes to a file opened for writing are held in the shared write-behind
//   buffer (write_behind.h) and reach the disk in large pieces. Every other
//   call on the handle, a read or seek on another handle of the same file
//   (same device and inode) and every open or find by name come after the
//   held bytes are written; a held write that failed fails the handle's
//   next call. Bytes that reach a file, and an open that empties it, drop
//   the read-ahead of every other handle on it, so no handle reads what the
//   file no longer holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/common/codepages.h"
#include "host/common/read_ahead.h"
#include "host/common/dos_services.h"
#include "host/common/seam_state.h"
#include "host/common/write_behind.h"
#include "host/little_endian.h"
#include "host/path_separators.h"
#include "host/posix/posix_host.h"

namespace host {
namespace {

using dos::Fail;
using dos::Succeed;
using posix::kLinuxPathSize;

// Answers of 71A0h: the longest name (and the longest path, kDosMaxPath).
constexpr WORD kVolumeMaxName = 255;  // NAME_MAX on Linux
constexpr const char kFileSystemName[] = "LINUX";

constexpr int kMaxFiles = 64;
constexpr int kMaxSearches = 16;  // open 714Eh searches

intptr_t fileSlots[kMaxFiles];  // descriptor + 1
dos::NumberTable files = {fileSlots, kMaxFiles, dos::kFirstFileHandle};
static_assert(kMaxFiles <= write_behind::kMaxFiles, "every handle slot can hold writes");

// Which file a handle has open: two handles of one file share both. Asked
// of the descriptor when first needed. A file that its handle created
// (exclusively) is a new one that no earlier handle has open, and until
// another open succeeds no later one either: it needs no asking at all.
struct FileIdentity {
    bool known;
    bool alone;  // created by this handle, no open since
    dev_t device;
    ino_t inode;
};
FileIdentity identities[kMaxFiles];  // by the handle's slot

constexpr intptr_t kSearchOpen = 1;  // a search keeps nothing between its calls
intptr_t searchSlots[kMaxSearches];
dos::NumberTable searches = {searchSlots, kMaxSearches, dos::kFirstSearchHandle};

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
// when there is none or it cannot be mapped.
bool MapPath(DosRegisters* r, const void* dosPath, char* linuxPath) {
    if (!dosPath || !posix::DosPathToLinux(static_cast<const char*>(dosPath), linuxPath, kLinuxPathSize)) {
        Fail(r, kDosPathNotFound);
        return false;
    }
    return true;
}

// --- handles ------------------------------------------------------------

int Descriptor(WORD handle) { return static_cast<int>(dos::Lookup(files, handle)) - 1; }

// Opens with `flags` when a DOS handle is free for the result; refuses
// folders as DOS does. -1 with *error set.
//
// An open that may write (or create) reaches the file only through folders
// that are no links, and never follows a link in the file's own place: with
// `replaceLink` (the file is to be emptied or made anew) such a link, a file
// with other links and another user's file are removed and a new file made
// where they were, otherwise the open is refused; nothing but a regular file
// is opened, without waiting (open_for_writing.cpp).
// An open for reading follows links as any reader would: the program's own
// file, say, may be reached through one. It also finds the program's own
// file by the name the program got for it, when a character of its folder
// did not survive the code pages (modules.cpp).
int OpenDescriptor(const char* linuxPath, int flags, WORD* error, bool replaceLink = false) {
    if (!dos::HasRoom(files)) {
        *error = kDosTooManyOpenFiles;
        return -1;
    }
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT);
    const char* ownPath;
    if (!writes && posix::OwnFileBehind(linuxPath, &ownPath)) linuxPath = ownPath;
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
enum class Opening {
    kKept,     // opened as it was
    kCreated,  // made by this open, exclusively
    kEmptied,  // cut to nothing (O_TRUNC), or made
};

// Gives an open descriptor a DOS handle; the descriptor is closed when the
// table is full.
void ReturnHandle(DosRegisters* r, int fd, bool readOnly, Opening opening = Opening::kKept) {
    const WORD handle = dos::Enter(&files, fd + 1);
    if (handle == 0) {
        close(fd);
        return Fail(r, kDosTooManyOpenFiles);
    }
    const int slot = handle - dos::kFirstFileHandle;
    for (FileIdentity& other : identities)
        other.alone = false;  // the new handle may be on any of their files
    identities[slot] = FileIdentity{false, opening == Opening::kCreated, 0, 0};
    write_behind::Opened(slot, !readOnly);
    if (readOnly) read_ahead::Start(slot, 0);  // a descriptor just opened stands at the start
    // An emptied file holds none of what other handles of it read ahead.
    if (opening == Opening::kEmptied) read_ahead::DropOthers(slot);
    r->ax = handle;
    Succeed(r);
}

// --- held writes --------------------------------------------------------

const FileIdentity& IdentityOf(int slot) {
    FileIdentity& identity = identities[slot];
    if (!identity.known) {
        struct stat info;
        // A descriptor that cannot say stays "device 0, inode 0", which
        // only matches another of its kind: one write-out too early at worst.
        const bool answered = fstat(static_cast<int>(fileSlots[slot]) - 1, &info) == 0;
        identity = FileIdentity{true, false, answered ? info.st_dev : 0, answered ? info.st_ino : 0};
    }
    return identity;
}

bool SameFile(int slot, int other) {
    if (identities[slot].alone || identities[other].alone) return false;
    const FileIdentity& first = IdentityOf(slot);
    const FileIdentity& second = IdentityOf(other);
    return first.device == second.device && first.inode == second.inode;
}

int AccessFlags(WORD access) {
    return access == kOpenAccessReadOnly ? O_RDONLY : access == kOpenAccessWriteOnly ? O_WRONLY : O_RDWR;
}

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

time_t FromDosTime(WORD date, WORD time) {
    struct tm local = {};
    local.tm_year = 1980 + (date >> 9) - 1900;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;  // DOS times are local: let the zone rules decide
    return mktime(&local);
}

// 100-nanosecond steps since 1601-01-01 UTC, as the long-name find reports.
uint64_t ToFileTime(const struct timespec& when) {
    constexpr uint64_t kEpochDifference = 11644473600ull;  // seconds from 1601 to 1970
    return (static_cast<uint64_t>(when.tv_sec) + kEpochDifference) * 10000000ull +
           static_cast<uint64_t>(when.tv_nsec) / 100;
}

// --- finding ------------------------------------------------------------

struct Found {
    struct stat info;
    BYTE attributes;
    char name[256];  // UTF-8, as on disk
};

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

bool Matches(BYTE attributes, BYTE allowed, BYTE required) {
    return (attributes & kAttrSelective & ~allowed) == 0 && (attributes & required) == required;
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

// Finds the entry that the last component of `linuxPath` names, with fitting
// attributes: 0, or a DOS error. The name is taken literally: "*", "?", "[" and
// "]" are ordinary characters of a Linux name, and no caller looks for more
// than the one name it holds. A symbolic link is reported as itself, as an
// ordinary file, and nothing right behind one is reported as there: the
// program asks about a path's folders from the outermost in, so a link
// further out has been met first (links.cpp).
WORD FindEntry(const char* linuxPath, BYTE allowed, BYTE required, Found* found) {
    const bool behindLink = BehindLink(linuxPath);
    lastFound.valid = false;
    if (behindLink) return kDosPathNotFound;
    if (fstatat(AT_FDCWD, linuxPath, &found->info, AT_SYMLINK_NOFOLLOW) != 0)
        return PathError(errno, linuxPath);
    if (std::strlen(linuxPath) < sizeof lastFound.path) {
        std::strcpy(lastFound.path, linuxPath);
        lastFound.isLink = S_ISLNK(found->info.st_mode) && !posix::AtOrAboveTarget(linuxPath);
        lastFound.valid = true;
    }
    const char* slash = std::strrchr(linuxPath, '/');
    std::strncpy(found->name, slash ? slash + 1 : linuxPath, sizeof found->name - 1);
    found->name[sizeof found->name - 1] = '\0';
    found->attributes = AttributesOf(found->name, found->info);
    return Matches(found->attributes, allowed, required) ? 0 : kDosFileNotFound;
}

}  // namespace

// --- the services -------------------------------------------------------

namespace dos {

void SelectDisk(DosRegisters* r) {  // 0Eh
    posix::SelectDrive(r->dx & 0xFF);
    SetAl(r, posix::kDriveCount);
    Succeed(r);
}

void MakeDirectory(DosRegisters* r) {  // 39h, 7139h
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    // Made only in a folder reached without passing a link (links.cpp).
    posix::HoldingFolder holding;
    int status = -1;
    if (posix::OpenHoldingFolder(path, &holding)) {
        status = mkdirat(holding.fd, holding.name, 0777);
        const int error = errno;
        posix::CloseHoldingFolder(holding);
        errno = error;
    }
    if (status != 0) {
        // DOS says "access denied" for a folder that exists, "path not found"
        // when the folder above is missing.
        if (errno == EEXIST) return Fail(r, kDosAccessDenied);
        if (errno == ENOENT) return Fail(r, kDosPathNotFound);
        return Fail(r, PathError(errno, path));
    }
    Succeed(r);
}

void ChangeDirectory(DosRegisters* r) {  // 3Bh, 713Bh
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    if (chdir(path) != 0) return Fail(r, errno == ENOENT ? kDosPathNotFound : PathError(errno, path));
    Succeed(r);
}

void Create(DosRegisters* r) {  // 3Ch
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    WORD error = 0;
    const int fd = OpenDescriptor(path, O_RDWR | O_CREAT | O_TRUNC, &error, true);
    if (fd < 0) return Fail(r, error);
    ReturnHandle(r, fd, false, Opening::kEmptied);
}

void Open(DosRegisters* r) {                      // 3Dh
    const WORD access = r->ax & kOpenAccessMask;  // the sharing bits have no meaning here
    if (access > kOpenAccessReadWrite) return Fail(r, kDosInvalidAccess);
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    WORD error = 0;
    const int fd = OpenDescriptor(path, AccessFlags(access), &error);
    if (fd < 0) return Fail(r, error);
    ReturnHandle(r, fd, access == kOpenAccessReadOnly);
}

void Close(DosRegisters* r) {  // 3Eh
    const int fd = Descriptor(r->bx);
    if (fd < 0) return Fail(r, kDosInvalidHandle);
    WORD heldError = 0;
    const bool settled = write_behind::Settle(r->bx - kFirstFileHandle, &heldError);
    read_ahead::Stop(r->bx - kFirstFileHandle);
    Release(&files, r->bx);
    close(fd);                                // the handle is gone whatever close says (EINTR included)
    if (!settled) return Fail(r, heldError);  // closed, but its last bytes did not all reach the disk
    Succeed(r);
}

void Read(DosRegisters* r) {  // 3Fh
    const int fd = Descriptor(r->bx);
    if (fd < 0) return Fail(r, kDosInvalidHandle);
    if (!write_behind::SettleCall(r)) return;
    const WORD count = seam_internal::LimitRead(r->cx);
    BYTE* buffer = static_cast<BYTE*>(r->ds_dx);
    WORD done = 0;
    const int slot = r->bx - kFirstFileHandle;
    if (read_ahead::Serves(slot)) {
        WORD error = 0;
        if (!read_ahead::Read(slot, buffer, count, &done, &error)) return Fail(r, error);
        r->ax = done;
        return Succeed(r);
    }
    while (done < count) {
        const ssize_t n = read(fd, buffer + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (done > 0) break;
            return Fail(r, errno == EBADF ? kDosAccessDenied : kDosReadFault);
        }
        if (n == 0) break;  // end of file
        done = static_cast<WORD>(done + n);
    }
    r->ax = done;
    Succeed(r);
}

void Write(DosRegisters* r) {  // 40h
    const int fd = Descriptor(r->bx);
    if (fd < 0) return Fail(r, kDosInvalidHandle);
    const int slot = r->bx - kFirstFileHandle;
    const WORD count = seam_internal::LimitWrite(r->cx);
    if (r->cx == 0) {  // a write of nothing cuts the file at the current position
        if (!write_behind::SettleCall(r)) return;
        const off_t here = lseek(fd, 0, SEEK_CUR);
        if (here < 0 || ftruncate(fd, here) != 0)
            return Fail(r, errno == EBADF || errno == EINVAL ? kDosAccessDenied : kDosWriteFault);
        read_ahead::DropOthers(slot);
        r->ax = 0;
        return Succeed(r);
    }
    WORD taken = 0, error = 0;
    if (!write_behind::Write(slot, static_cast<const BYTE*>(r->ds_dx), count, &taken, &error))
        return Fail(r, error);
    r->ax = taken;
    Succeed(r);
}

void Seek(DosRegisters* r) {  // 42h
    const int fd = Descriptor(r->bx);
    if (fd < 0) return Fail(r, kDosInvalidHandle);
    const BYTE origin = r->ax & 0xFF;
    if (origin > kSeekFromEnd) return Fail(r, kDosInvalidFunction);
    if (!write_behind::SettleCall(r)) return;
    const DWORD distance = (static_cast<DWORD>(r->cx) << 16) | r->dx;
    // From the start the distance is a position, and positions run to 4 GiB - 1
    // (a self-extracting file may be that large); from elsewhere it is signed.
    const off_t offset = origin == kSeekFromStart ? static_cast<off_t>(distance)
                                                  : static_cast<off_t>(static_cast<int32_t>(distance));
    const int slot = r->bx - kFirstFileHandle;
    int64_t position;
    WORD error = kDosSeekError;
    if (read_ahead::Serves(slot)) {
        if (!read_ahead::Seek(slot, origin, offset, &position, &error)) return Fail(r, error);
    } else {
        const int whence = origin == kSeekFromStart     ? SEEK_SET
                           : origin == kSeekFromCurrent ? SEEK_CUR
                                                        : SEEK_END;
        position = lseek(fd, offset, whence);
        if (position < 0) return Fail(r, error);
    }
    r->ax = static_cast<WORD>(position);
    r->dx = static_cast<WORD>(static_cast<uint64_t>(position) >> 16);
    Succeed(r);
}

void FindFirst(DosRegisters* r) {  // 4Eh
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    Found found;
    const WORD error = FindEntry(path, static_cast<BYTE>(r->cx), 0, &found);
    if (error) return Fail(r, error);
    BYTE* dta = CurrentDta();
    std::memset(dta, 0, kDtaSize);
    dta[kDtaAttribute] = found.attributes;
    WORD date, time;
    ToDosTime(found.info.st_mtime, &date, &time);
    Put16(dta + kDtaTime, time);
    Put16(dta + kDtaDate, date);
    const uint64_t size = static_cast<uint64_t>(found.info.st_size);
    Put32(dta + kDtaSize32, size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(size));
    codepage::FromUtf8(codepage::kOemToUnicode, found.name, reinterpret_cast<char*>(dta + kDtaName),
                       kDtaNameSize);
    Succeed(r);
}

void SetFileTime(DosRegisters* r) {  // 5701h
    const int fd = Descriptor(r->bx);
    if (fd < 0) return Fail(r, kDosInvalidHandle);
    if (!write_behind::SettleCall(r)) return;  // the held bytes first: a later write would move the time
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // DOS keeps one time: the last write
    times[1].tv_sec = FromDosTime(r->dx, r->cx);
    times[1].tv_nsec = 0;
    if (futimens(fd, times) != 0) return Fail(r, errno == EBADF ? kDosInvalidHandle : kDosAccessDenied);
    Succeed(r);
}

void LongFindFirst(DosRegisters* r) {  // 714Eh
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    if (!HasRoom(searches)) return Fail(r, kDosTooManyOpenFiles);
    Found found;
    const WORD error = FindEntry(path, static_cast<BYTE>(r->cx), static_cast<BYTE>(r->cx >> 8), &found);
    if (error) return Fail(r, error);
    BYTE* record = static_cast<BYTE*>(r->es_di);
    if (record) {
        std::memset(record, 0, kFindDataSize);
        Put32(record + kFindDataAttributes, found.attributes);
        const bool dosTimes = r->si == kFindTimesDos;
        // Linux keeps no creation time: the last write stands in for it.
        const struct {
            int offset;
            const struct timespec* time;
        } times[] = {{kFindDataCreationTime, &found.info.st_mtim},
                     {kFindDataAccessTime, &found.info.st_atim},
                     {kFindDataWriteTime, &found.info.st_mtim}};
        for (const auto& entry : times) {
            BYTE* field = record + entry.offset;
            if (dosTimes) {
                WORD date, time;
                ToDosTime(entry.time->tv_sec, &date, &time);
                Put16(field, time);
                Put16(field + 2, date);
            } else {
                const uint64_t value = ToFileTime(*entry.time);
                Put32(field, static_cast<DWORD>(value));
                Put32(field + 4, static_cast<DWORD>(value >> 32));
            }
        }
        const uint64_t size = static_cast<uint64_t>(found.info.st_size);
        Put32(record + kFindDataSizeHigh, static_cast<DWORD>(size >> 32));
        Put32(record + kFindDataSizeLow, static_cast<DWORD>(size));
        // The long name as DOS sees it (OEM); no short name, which tells the
        // caller that the long one serves as both.
        codepage::FromUtf8(codepage::kOemToUnicode, found.name,
                           reinterpret_cast<char*>(record + kFindDataLongName), kFindDataLongNameSize);
    }
    r->ax = Enter(&searches, kSearchOpen);
    r->cx = 0;  // no Unicode conversion lost a character
    Succeed(r);
}

void LongFindClose(DosRegisters* r) {  // 71A1h
    if (!Lookup(searches, r->bx)) return Fail(r, kDosInvalidHandle);
    Release(&searches, r->bx);
    Succeed(r);
}

void LongOpen(DosRegisters* r) {  // 716Ch
    const WORD access = r->bx & kOpenAccessMask;
    if (access > kOpenAccessReadWrite) return Fail(r, kDosInvalidAccess);
    const WORD action = r->dx;
    const WORD ifExists = action & kActionIfExistsMask;
    const WORD ifMissing = action & kActionIfMissingMask;
    if (action == 0 || ifExists > kFileTruncate || (ifMissing != 0 && ifMissing != kFileCreate))
        return Fail(r, kDosInvalidFunction);
    const bool readOnly = access == kOpenAccessReadOnly;
    if (ifExists == kFileTruncate && readOnly) return Fail(r, kDosAccessDenied);
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_si, path)) return;
    const int flags = AccessFlags(access);
    // A missing file is created first: extracting into a fresh folder is the
    // common case, and its open then takes one call where trying the
    // existing file first takes two and a look at the folder.
    WORD error = 0, createError = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {  // a second round if the file came or went meanwhile
        if (ifMissing != 0) {
            const int fd = OpenDescriptor(path, flags | O_CREAT | O_EXCL, &createError);
            if (fd >= 0) {
                r->cx = kActionCreatedOpened;
                return ReturnHandle(r, fd, readOnly, Opening::kCreated);
            }
            if (createError != kDosFileExists || ifExists == 0) return Fail(r, createError);
        }
        const bool truncate = ifExists == kFileTruncate;
        const int fd = OpenDescriptor(path, flags | (truncate ? O_TRUNC : 0), &error, truncate);
        if (fd >= 0) {
            r->cx = truncate ? kActionReplacedOpened : kActionOpened;
            return ReturnHandle(r, fd, readOnly, truncate ? Opening::kEmptied : Opening::kKept);
        }
        if (error != kDosFileNotFound || ifMissing == 0) return Fail(r, error);
    }
    Fail(r, createError);  // a name that is there and yet opens as missing: a link to nothing
}

void LongVolumeInfo(DosRegisters* r) {  // 71A0h
    char* name = static_cast<char*>(r->es_di);
    if (name && r->cx > 0) {
        std::strncpy(name, kFileSystemName, r->cx);
        name[r->cx - 1] = '\0';
    }
    r->bx = seam_internal::VolumeWithoutLongNames() ? 0 : kFsLfnApis;
    r->cx = kVolumeMaxName;
    r->dx = kDosMaxPath;
    Succeed(r);
}

void LongFullPath(DosRegisters* r) {  // 7160h
    const BYTE form = r->cx & 0xFF;   // full, short and long are all one on Linux
    if (form > kPathFormLong) return Fail(r, kDosInvalidFunction);
    const char* source = static_cast<const char*>(r->ds_si);
    char* target = static_cast<char*>(r->es_di);
    if (!source || !target) return Fail(r, kDosPathNotFound);
    const bool hasDrive = ((source[0] | 0x20) >= 'a' && (source[0] | 0x20) <= 'z') && source[1] == ':';
    const char* rest = hasDrive ? source + 2 : source;
    char full[kLinuxPathSize];
    int length;
    if (IsSeparator(*rest)) {
        length = std::snprintf(full, sizeof full, "%s", source);
    } else if (hasDrive && ((source[0] | 0x20) - 'a') != posix::CurrentDrive()) {
        length = std::snprintf(full, sizeof full, "%c:\\%s", source[0], rest);
    } else {
        char cwd[kLinuxPathSize], cwdOem[kLinuxPathSize];
        if (!getcwd(cwd, sizeof cwd)) return Fail(r, kDosPathNotFound);
        codepage::FromUtf8(codepage::kOemToUnicode, cwd, cwdOem, sizeof cwdOem);
        const bool atRoot = std::strcmp(cwdOem, "/") == 0;
        length = std::snprintf(full, sizeof full, "%s%s%s", atRoot ? "" : cwdOem, *rest || atRoot ? "/" : "",
                               rest);
    }
    if (length < 0 || length >= kDosMaxPath) return Fail(r, kDosPathNotFound);  // with its terminator
    if (form != kPathFormFull) {  // the short and the long form name an existing entry
        char path[kLinuxPathSize];
        struct stat info;
        if (!posix::DosPathToLinux(full, path, sizeof path)) return Fail(r, kDosPathNotFound);
        if (stat(path, &info) != 0) return Fail(r, PathError(errno, path));
    }
    std::strcpy(target, full);
    Succeed(r);
}

}  // namespace dos
// What the write-behind buffer needs of this host: the file's own write
// (a full disk ends it short, without an error, as DOS reports it) and
// whether two handles share a file.
bool write_behind::PlatformWrite(int slot, const BYTE* data, DWORD count, DWORD* written, WORD* error) {
    const int fd = static_cast<int>(fileSlots[slot]) - 1;
    DWORD done = 0;
    bool refused = false;
    while (done < count) {
        const ssize_t n = write(fd, data + done, count - done);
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
    if (done > 0) read_ahead::DropOthers(slot);
    *written = done;
    return !refused;
}

bool write_behind::MaySameFile(int slot, int other) { return SameFile(slot, other); }

// What the read-ahead needs of this host: a read at a position, which
// leaves the descriptor's own offset alone, and the size for seeks from the
// end. Every failure of pread is DOS's read fault, as for a plain read.
bool read_ahead::PlatformReadAt(int slot, int64_t offset, BYTE* into, DWORD count, DWORD* got, WORD* error) {
    const int fd = static_cast<int>(fileSlots[slot]) - 1;
    ssize_t n;
    do n = pread(fd, into, count, static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        *error = kDosReadFault;
        return false;
    }
    *got = static_cast<DWORD>(n);
    return true;
}

bool read_ahead::PlatformFileSize(int slot, int64_t* size, WORD* error) {
    struct stat info;
    if (fstat(static_cast<int>(fileSlots[slot]) - 1, &info) != 0) {
        *error = kDosSeekError;
        return false;
    }
    *size = info.st_size;
    return true;
}

}  // namespace host
