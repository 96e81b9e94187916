// The DOS services (INT 21h) on Linux: the classic file and folder services
// and the long-file-name services of Windows 95 (71xxh), answered with POSIX
// calls on the paths that paths.cpp maps. Each call first passes the seams
// (a chosen failure, the long-name interface switched off), then does its
// work and reports as DOS does: carry clear with the results in the
// registers, or carry set with the DOS error code in AX.
//
// Relies on: seam_state.h, the path mapping, codepages.cpp for names that
// go back to the caller.
//
// Subtle:
// - DOS handles are small numbers of our own (5 upwards, as DOS hands them
//   out after its five standard handles), never 0, mapped to descriptors.
// - DOS tells "file not found" (2) from "path not found" (3): after ENOENT
//   we look whether the folder above exists.
// - A write that the disk cannot take in full is not a failure in DOS: it
//   returns fewer bytes than asked, carry clear; the file layer decides.
// - Opening a folder succeeds on Linux but not in DOS (access denied).
// - A seek from the start takes CX:DX as an unsigned position, as DOS does on
//   FAT32 volumes, so that offsets between 2 and 4 GiB are reached.
// - Linux has no 8.3 names: the short form of a path is its full form, and
//   the find records carry the name as it is.
// - A file opened for reading only is read ahead in large pieces (pread):
//   the program reads its own file in 2048-byte blocks, and one system call
//   per block would cost more than the decoding. The handle keeps its own
//   position, so that reads and seeks answer exactly as unbuffered ones.
//   Writes are never held back: a failure must reach the write that met it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/common/codepages.h"
#include "host/common/little_endian.h"
#include "host/common/seam_state.h"
#include "host/dos.h"
#include "host/posix/posix_host.h"

namespace host {
namespace {

using posix::kLinuxPathSize;

constexpr WORD kDosInvalidFunction = 1;   // unknown service or sub-function
constexpr WORD kDosInvalidAccess = 12;    // access code other than 0, 1, 2
constexpr WORD kDosSeekError = 25;
constexpr WORD kDosWriteFault = 29;
constexpr WORD kDosReadFault = 30;

constexpr WORD kFirstHandle = 5;          // DOS keeps 0-4 for its standard handles
constexpr int kMaxHandles = 64;
constexpr int kMaxSearches = 16;          // open 714Eh searches
constexpr int kDosPathLimit = 260;        // longest path with its terminator (7160h result)

// File attributes of DOS.
constexpr BYTE kAttrReadOnly = 0x01;
constexpr BYTE kAttrHidden = 0x02;
constexpr BYTE kAttrSystem = 0x04;
constexpr BYTE kAttrFolder = 0x10;
constexpr BYTE kAttrArchive = 0x20;
constexpr BYTE kAttrSelective = kAttrHidden | kAttrSystem | kAttrFolder;  // found only when asked for

// Answers of 71A0h: long-name functions supported; longest name and path.
constexpr WORD kVolumeLongNames = 0x4000;
constexpr WORD kVolumeMaxName = 255;
constexpr WORD kVolumeMaxPath = 260;
constexpr const char kFileSystemName[] = "LINUX";

// 716Ch actions and what it reports it did.
constexpr WORD kActionOpen = 0x01;
constexpr WORD kActionTruncate = 0x02;
constexpr WORD kActionCreate = 0x10;
constexpr WORD kTakenOpened = 1;
constexpr WORD kTakenCreated = 2;
constexpr WORD kTakenReplaced = 3;

constexpr int kDefaultDtaSize = 128;      // the area in the program segment prefix
BYTE defaultDta[kDefaultDtaSize];
BYTE* currentDta = defaultDta;

int descriptors[kMaxHandles] = {};        // descriptor + 1; 0 = free

// Read-ahead of a handle opened for reading only.
constexpr size_t kReadAheadSize = 64 * 1024;
struct ReadAhead {
    BYTE* data;       // 0 = the handle is read without read-ahead
    off_t start;      // file offset of data[0]
    size_t length;    // valid bytes in data
    off_t position;   // the handle's file position
};
ReadAhead readAhead[kMaxHandles] = {};
bool searches[kMaxSearches] = {};

void Succeed(DosRegisters* r) { r->carry = false; }

void Fail(DosRegisters* r, WORD error) {
    r->carry = true;
    r->ax = error;
}

void SetAl(DosRegisters* r, BYTE value) { r->ax = static_cast<WORD>((r->ax & 0xFF00) | value); }

// --- errors -------------------------------------------------------------

// DOS's answer to a missing entry: 2 when the folder above it exists, else 3.
WORD NotFound(const char* linuxPath) {
    char folder[kLinuxPathSize];
    std::strncpy(folder, linuxPath, sizeof folder - 1);
    folder[sizeof folder - 1] = '\0';
    char* slash = std::strrchr(folder, '/');
    if (!slash) return kDosFileNotFound;  // relative to the current folder, which exists
    if (slash == folder) slash[1] = '\0'; // the root
    else *slash = '\0';
    struct stat info;
    if (stat(folder, &info) == 0 && S_ISDIR(info.st_mode)) return kDosFileNotFound;
    return kDosPathNotFound;
}

WORD PathError(int error, const char* linuxPath) {
    switch (error) {
        case ENOENT: return NotFound(linuxPath);
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return kDosPathNotFound;
        case EMFILE:
        case ENFILE: return kDosTooManyOpenFiles;
        case EEXIST: return kDosFileExists;
        default: return kDosAccessDenied;  // EACCES, EPERM, EROFS, EISDIR, EBUSY ...
    }
}

// Maps the DOS path in a register to Linux; false (and the DOS error set)
// when there is none or it cannot be mapped.
bool MapPath(DosRegisters* r, const void* dosPath, char* linuxPath) {
    if (!dosPath || !posix::DosPathToLinux(static_cast<const char*>(dosPath), linuxPath,
                                            kLinuxPathSize)) {
        Fail(r, kDosPathNotFound);
        return false;
    }
    return true;
}

// --- handles ------------------------------------------------------------

int Descriptor(WORD handle) {
    if (handle < kFirstHandle || handle >= kFirstHandle + kMaxHandles) return -1;
    return descriptors[handle - kFirstHandle] - 1;
}

// Gives an open descriptor a DOS handle; 0 (and the descriptor closed) when
// the table is full.
WORD NewHandle(int fd) {
    for (int i = 0; i < kMaxHandles; ++i) {
        if (descriptors[i] == 0) {
            descriptors[i] = fd + 1;
            return static_cast<WORD>(kFirstHandle + i);
        }
    }
    close(fd);
    return 0;
}

// Opens with `flags`; refuses folders as DOS does. -1 with *error set.
//
// An open that may write (or create) reaches the file only through folders
// that are no links, and never follows a link in the file's own place: with
// `replaceLink` (the file is to be emptied or made anew) such a link is
// removed and a new file made where it was, otherwise the open is refused.
// An open for reading follows links as any reader would: the program's own
// file, say, may be reached through one. It also finds the program's own
// file by the name the program got for it, when a character of its folder
// did not survive the code pages (modules.cpp).
int OpenDescriptor(const char* linuxPath, int flags, WORD* error, bool replaceLink = false) {
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT);
    const char* ownPath;
    if (!writes && posix::OwnFileBehind(linuxPath, &ownPath)) linuxPath = ownPath;
    posix::HoldingFolder holding{AT_FDCWD, linuxPath};
    if (writes && !posix::OpenHoldingFolder(linuxPath, &holding)) {
        *error = PathError(errno == ENOENT ? ENOTDIR : errno, linuxPath);  // the folder is missing
        return -1;
    }
    const int openFlags = flags | O_CLOEXEC | (writes ? O_NOFOLLOW : 0);
    int fd;
    do {
        fd = openat(holding.fd, holding.name, openFlags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ELOOP && writes) {
        struct stat info;
        const bool isLink = fstatat(holding.fd, holding.name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISLNK(info.st_mode);
        if (!isLink) {
            errno = ELOOP;
        } else if (!replaceLink) {
            errno = EACCES;
        } else if (unlinkat(holding.fd, holding.name, 0) == 0) {
            do {
                fd = openat(holding.fd, holding.name, openFlags | O_CREAT | O_EXCL, 0666);
            } while (fd < 0 && errno == EINTR);
        }
    }
    const int openError = errno;
    if (writes) posix::CloseHoldingFolder(holding);
    if (fd < 0) {
        *error = PathError(openError, linuxPath);
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        *error = kDosAccessDenied;
        return -1;
    }
    return fd;
}

void ReturnHandle(DosRegisters* r, int fd, bool readOnly) {
    const WORD handle = NewHandle(fd);
    if (handle == 0) return Fail(r, kDosTooManyOpenFiles);
    ReadAhead& ahead = readAhead[handle - kFirstHandle];
    ahead = ReadAhead{};
    if (readOnly) {
        ahead.data = static_cast<BYTE*>(std::malloc(kReadAheadSize));  // none: plain reads
        ahead.position = lseek(fd, 0, SEEK_CUR);
        if (ahead.position < 0) ahead.position = 0;
    }
    r->ax = handle;
    Succeed(r);
}

ReadAhead* ReadAheadOf(WORD handle) {
    ReadAhead* ahead = &readAhead[handle - kFirstHandle];
    return ahead->data ? ahead : nullptr;
}

// Reads through the read-ahead: as many bytes as a plain read would give.
bool ReadAheadInto(int fd, ReadAhead* ahead, BYTE* buffer, WORD count, WORD* done) {
    *done = 0;
    while (*done < count) {
        const off_t offset = ahead->position - ahead->start;
        if (ahead->length == 0 || offset < 0 || static_cast<size_t>(offset) >= ahead->length) {
            ssize_t n;
            do n = pread(fd, ahead->data, kReadAheadSize, ahead->position);
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                ahead->length = 0;
                return *done > 0;
            }
            ahead->start = ahead->position;
            ahead->length = static_cast<size_t>(n);
            if (n == 0) break;  // end of file
            continue;
        }
        size_t take = ahead->length - static_cast<size_t>(offset);
        if (take > static_cast<size_t>(count - *done)) take = count - *done;
        std::memcpy(buffer + *done, ahead->data + offset, take);
        *done = static_cast<WORD>(*done + take);
        ahead->position += static_cast<off_t>(take);
    }
    return true;
}

int AccessFlags(WORD access) { return access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR; }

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
    if (S_ISDIR(info.st_mode)) attributes |= kAttrFolder;
    else if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) attributes |= kAttrArchive;  // a link: a file to replace
    else attributes |= kAttrSystem;  // devices, sockets, pipes
    if (!(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attributes |= kAttrReadOnly;
    if (name[0] == '.') attributes |= kAttrHidden;
    return attributes;
}

bool Matches(BYTE attributes, BYTE allowed, BYTE required) {
    return (attributes & kAttrSelective & ~allowed) == 0 && (attributes & required) == required;
}

// Finds the entry that the last component of `linuxPath` names, with fitting
// attributes: 0, or a DOS error. The name is taken literally: "*", "?", "[" and
// "]" are ordinary characters of a Linux name, and no caller looks for more
// than the one name it holds. A symbolic link is reported as itself, as an
// ordinary file, and never entered on the way (links.cpp), so that nothing
// behind a planted link is ever reported as existing.
WORD FindFirst(const char* linuxPath, BYTE allowed, BYTE required, Found* found) {
    posix::HoldingFolder holding;
    if (!posix::OpenHoldingFolder(linuxPath, &holding))
        return errno == EACCES ? kDosAccessDenied : kDosPathNotFound;
    const int status = fstatat(holding.fd, holding.name, &found->info, AT_SYMLINK_NOFOLLOW);
    const int error = errno;
    posix::CloseHoldingFolder(holding);
    if (status != 0) return error == ENOENT ? kDosFileNotFound : PathError(error, linuxPath);
    std::strncpy(found->name, holding.name, sizeof found->name - 1);
    found->name[sizeof found->name - 1] = '\0';
    found->attributes = AttributesOf(found->name, found->info);
    return Matches(found->attributes, allowed, required) ? 0 : kDosFileNotFound;
}

// --- the services -------------------------------------------------------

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

void CreateFile(DosRegisters* r) {  // 3Ch
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    WORD error = 0;
    const int fd = OpenDescriptor(path, O_RDWR | O_CREAT | O_TRUNC, &error, true);
    if (fd < 0) return Fail(r, error);
    ReturnHandle(r, fd, false);
}

void OpenFile(DosRegisters* r) {  // 3Dh
    const WORD access = r->ax & 0x03;  // the sharing bits have no meaning here
    if (access == 3) return Fail(r, kDosInvalidAccess);
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    WORD error = 0;
    const int fd = OpenDescriptor(path, AccessFlags(access), &error);
    if (fd < 0) return Fail(r, error);
    ReturnHandle(r, fd, access == 0);
}

void CloseFile(DosRegisters* r) {  // 3Eh
    const int fd = Descriptor(r->bx);
    if (fd < 0) return Fail(r, kDosInvalidHandle);
    descriptors[r->bx - kFirstHandle] = 0;
    ReadAhead& ahead = readAhead[r->bx - kFirstHandle];
    std::free(ahead.data);
    ahead = ReadAhead{};
    close(fd);  // the handle is gone whatever close says (EINTR included)
    Succeed(r);
}

void ReadFile(DosRegisters* r) {  // 3Fh
    const int fd = Descriptor(r->bx);
    if (fd < 0) return Fail(r, kDosInvalidHandle);
    const WORD count = seam_internal::LimitRead(r->cx);
    BYTE* buffer = static_cast<BYTE*>(r->ds_dx);
    WORD done = 0;
    if (ReadAhead* ahead = ReadAheadOf(r->bx)) {
        if (!ReadAheadInto(fd, ahead, buffer, count, &done)) return Fail(r, kDosReadFault);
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

void WriteFile(DosRegisters* r) {  // 40h
    const int fd = Descriptor(r->bx);
    if (fd < 0) return Fail(r, kDosInvalidHandle);
    const WORD count = seam_internal::LimitWrite(r->cx);
    if (r->cx == 0) {  // a write of nothing cuts the file at the current position
        const off_t here = lseek(fd, 0, SEEK_CUR);
        if (here < 0 || ftruncate(fd, here) != 0)
            return Fail(r, errno == EBADF || errno == EINVAL ? kDosAccessDenied : kDosWriteFault);
        r->ax = 0;
        return Succeed(r);
    }
    const BYTE* buffer = static_cast<const BYTE*>(r->ds_dx);
    WORD done = 0;
    while (done < count) {
        const ssize_t n = write(fd, buffer + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full disk is no failure to DOS: it reports the bytes it took.
            if (done > 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT) break;
            return Fail(r, errno == EBADF ? kDosAccessDenied : kDosWriteFault);
        }
        done = static_cast<WORD>(done + n);
    }
    r->ax = done;
    Succeed(r);
}

void MoveFilePointer(DosRegisters* r) {  // 42h
    const int fd = Descriptor(r->bx);
    if (fd < 0) return Fail(r, kDosInvalidHandle);
    const BYTE origin = r->ax & 0xFF;
    if (origin > 2) return Fail(r, kDosInvalidFunction);
    const DWORD distance = (static_cast<DWORD>(r->cx) << 16) | r->dx;
    // From the start the distance is a position, and positions run to 4 GiB - 1
    // (a self-extracting file may be that large); from elsewhere it is signed.
    const off_t offset = origin == 0 ? static_cast<off_t>(distance)
                                     : static_cast<off_t>(static_cast<int32_t>(distance));
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    off_t position;
    if (ReadAhead* ahead = ReadAheadOf(r->bx)) {
        off_t base = 0;
        struct stat info;
        if (whence == SEEK_CUR) base = ahead->position;
        else if (whence == SEEK_END) base = fstat(fd, &info) == 0 ? info.st_size : -1;
        position = base < 0 ? -1 : base + offset;
        if (position >= 0) ahead->position = position;
    } else {
        position = lseek(fd, offset, whence);
    }
    if (position < 0) return Fail(r, kDosSeekError);
    r->ax = static_cast<WORD>(position);
    r->dx = static_cast<WORD>(static_cast<uint64_t>(position) >> 16);
    Succeed(r);
}

void FindFirstClassic(DosRegisters* r) {  // 4Eh
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    Found found;
    const WORD error = FindFirst(path, static_cast<BYTE>(r->cx), 0, &found);
    if (error) return Fail(r, error);
    BYTE* dta = currentDta;
    std::memset(dta, 0, kDtaSize);
    dta[kDtaAttribute] = found.attributes;
    WORD date, time;
    ToDosTime(found.info.st_mtime, &date, &time);
    Put16(dta + kDtaTime, time);
    Put16(dta + kDtaDate, date);
    const uint64_t size = static_cast<uint64_t>(found.info.st_size);
    Put32(dta + kDtaSize32, size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(size));
    codepage::FromUtf8(codepage::kOemToUnicode, found.name, reinterpret_cast<char*>(dta + kDtaName), 13);
    Succeed(r);
}

void SetFileTime(DosRegisters* r) {  // 5701h
    const int fd = Descriptor(r->bx);
    if (fd < 0) return Fail(r, kDosInvalidHandle);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // DOS keeps one time: the last write
    times[1].tv_sec = FromDosTime(r->dx, r->cx);
    times[1].tv_nsec = 0;
    if (futimens(fd, times) != 0) return Fail(r, errno == EBADF ? kDosInvalidHandle : kDosAccessDenied);
    Succeed(r);
}

void FindFirstLong(DosRegisters* r) {  // 714Eh
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_dx, path)) return;
    int slot = 0;
    while (slot < kMaxSearches && searches[slot]) ++slot;
    if (slot == kMaxSearches) return Fail(r, kDosTooManyOpenFiles);
    Found found;
    const WORD error = FindFirst(path, static_cast<BYTE>(r->cx), static_cast<BYTE>(r->cx >> 8), &found);
    if (error) return Fail(r, error);
    BYTE* record = static_cast<BYTE*>(r->es_di);
    if (record) {
        std::memset(record, 0, kFindDataSize);
        Put32(record + kFindDataAttributes, found.attributes);
        const bool dosTimes = r->si == 1;
        const struct timespec* times[3] = {&found.info.st_mtim, &found.info.st_atim, &found.info.st_mtim};
        for (int i = 0; i < 3; ++i) {  // creation (Linux keeps none: the last write), access, write
            BYTE* field = record + 4 + 8 * i;
            if (dosTimes) {
                WORD date, time;
                ToDosTime(times[i]->tv_sec, &date, &time);
                Put16(field, time);
                Put16(field + 2, date);
            } else {
                const uint64_t value = ToFileTime(*times[i]);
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
                           reinterpret_cast<char*>(record + kFindDataLongName), 260);
    }
    searches[slot] = true;
    r->ax = static_cast<WORD>(slot + 1);
    r->cx = 0;  // no Unicode conversion lost a character
    Succeed(r);
}

void FindClose(DosRegisters* r) {  // 71A1h
    const int slot = r->bx - 1;
    if (slot < 0 || slot >= kMaxSearches || !searches[slot]) return Fail(r, kDosInvalidHandle);
    searches[slot] = false;
    Succeed(r);
}

void ExtendedOpen(DosRegisters* r) {  // 716Ch
    const WORD access = r->bx & 0x07;
    if (access > 2) return Fail(r, kDosInvalidAccess);
    const WORD action = r->dx;
    const WORD ifExists = action & 0x0F;
    const WORD ifMissing = action & 0xF0;
    if (action == 0 || ifExists > kActionTruncate || (ifMissing != 0 && ifMissing != kActionCreate))
        return Fail(r, kDosInvalidFunction);
    if (ifExists == kActionTruncate && access == 0) return Fail(r, kDosAccessDenied);
    char path[kLinuxPathSize];
    if (!MapPath(r, r->ds_si, path)) return;
    const int flags = AccessFlags(access);
    WORD error = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {  // a second round if the file came or went meanwhile
        if (ifExists != 0) {
            const bool truncate = ifExists == kActionTruncate;
            const int fd = OpenDescriptor(path, flags | (truncate ? O_TRUNC : 0), &error, truncate);
            if (fd >= 0) {
                r->cx = ifExists == kActionTruncate ? kTakenReplaced : kTakenOpened;
                return ReturnHandle(r, fd, access == 0);
            }
            if (error != kDosFileNotFound || ifMissing == 0) return Fail(r, error);
        }
        const int fd = OpenDescriptor(path, flags | O_CREAT | O_EXCL, &error);
        if (fd >= 0) {
            r->cx = kTakenCreated;
            return ReturnHandle(r, fd, access == 0);
        }
        if (error != kDosFileExists || ifExists == 0) return Fail(r, error);
    }
    Fail(r, error);
}

void VolumeInformation(DosRegisters* r) {  // 71A0h
    char* name = static_cast<char*>(r->es_di);
    if (name && r->cx > 0) {
        std::strncpy(name, kFileSystemName, r->cx);
        name[r->cx - 1] = '\0';
    }
    r->bx = kVolumeLongNames;
    r->cx = kVolumeMaxName;
    r->dx = kVolumeMaxPath;
    Succeed(r);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

void FullPathName(DosRegisters* r) {  // 7160h
    const BYTE form = r->cx & 0xFF;  // 0 full, 1 short, 2 long: all one on Linux
    if (form > 2) return Fail(r, kDosInvalidFunction);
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
        length = std::snprintf(full, sizeof full, "%s%s%s", atRoot ? "" : cwdOem, *rest || atRoot ? "/" : "", rest);
    }
    if (length < 0 || length >= kDosPathLimit) return Fail(r, kDosPathNotFound);
    if (form != 0) {  // the short and the long form name an existing entry
        char path[kLinuxPathSize];
        struct stat info;
        if (!posix::DosPathToLinux(full, path, sizeof path)) return Fail(r, kDosPathNotFound);
        if (stat(path, &info) != 0) return Fail(r, PathError(errno, path));
    }
    std::strcpy(target, full);
    Succeed(r);
}

void Dispatch(DosRegisters* r) {
    WORD error = 0;
    if (seam_internal::DosCallShouldFail(r->ax, &error)) return Fail(r, error);
    const BYTE service = r->ax >> 8;
    if (service == 0x71 && seam_internal::LongNamesAbsent()) return Fail(r, kDosNoLongNames);
    switch (service) {
        case 0x0E: return SelectDisk(r);
        case 0x1A: currentDta = r->ds_dx ? static_cast<BYTE*>(r->ds_dx) : defaultDta; return Succeed(r);
        case 0x2F: r->es_bx = currentDta; return Succeed(r);
        case 0x39: return MakeDirectory(r);
        case 0x3B: return ChangeDirectory(r);
        case 0x3C: return CreateFile(r);
        case 0x3D: return OpenFile(r);
        case 0x3E: return CloseFile(r);
        case 0x3F: return ReadFile(r);
        case 0x40: return WriteFile(r);
        case 0x42: return MoveFilePointer(r);
        case 0x4E: return FindFirstClassic(r);
        case 0x57:
            if ((r->ax & 0xFF) == 0x01) return SetFileTime(r);
            return Fail(r, kDosInvalidFunction);
        case 0x71:
            switch (r->ax & 0xFF) {
                case 0x39: return MakeDirectory(r);
                case 0x3B: return ChangeDirectory(r);
                case 0x4E: return FindFirstLong(r);
                case 0x60: return FullPathName(r);
                case 0x6C: return ExtendedOpen(r);
                case 0xA0: return VolumeInformation(r);
                case 0xA1: return FindClose(r);
                default: return Fail(r, kDosNoLongNames);  // as DOS answers an unknown 71xxh
            }
        default: return Fail(r, kDosInvalidFunction);
    }
}

}  // namespace

void DOS3Call(DosRegisters* registers) { Dispatch(registers); }
void Int21h(DosRegisters* registers) { Dispatch(registers); }

}  // namespace host
