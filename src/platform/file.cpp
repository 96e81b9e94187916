// The file layer: open, read, write, seek, close and date a file, each with
// one DOS service through the call gate. It relies on nothing but DOS3Call
// and the code-page conversion of the keyboard driver.
//
// Subtle points:
// - Opening tries the long-name service 716Ch first; only the answer 7100h
//   (the interface is missing) falls back to the classic 3Ch/3Dh, any other
//   failure is the open's own error.
// - The classic create (3Ch) empties an existing file, the long-name open
//   with action 0x11 does not; truncation on the classic path is a seek to 0
//   and a write of 0 bytes, which DOS takes as "cut the file here".
// - Read, write, seek and close report any DOS failure as EBADF; only the open
//   maps the DOS code through MapDosError.
// - A path longer than the 259 characters that the copy for DOS holds is
//   refused as DOS refuses it ("path not found"), never cut: the cut name
//   could be another, existing file.
#include "platform/file.h"

#include "host/host.h"
#include "host/little_endian.h"

using namespace host;

uint16_t LastDosError;
uint16_t ErrorNumber;

namespace {

// POSIX error numbers, with the values Linux gives them.
constexpr uint16_t kErrNoEntry = 2;        // ENOENT
constexpr uint16_t kErrBadHandle = 9;      // EBADF
constexpr uint16_t kErrAccess = 13;        // EACCES
constexpr uint16_t kErrInvalid = 22;       // EINVAL
constexpr uint16_t kErrTooManyFiles = 24;  // EMFILE
constexpr uint16_t kErrNoSpace = 28;       // ENOSPC

constexpr uint16_t kAccessMask = 0x0003;  // the access value of the open flags
constexpr uint16_t kAccessInvalid = 0x0003;
constexpr uint16_t kRefusedFlags = OpenText | OpenExclusive | OpenAppend;  // 0x4408

constexpr int kOemPathSize = kDosMaxPath;  // the copy that DOS gets: 259 characters

}  // namespace

int16_t MapDosError() {
    switch (LastDosError) {
        case 0:
            ErrorNumber = 0;
            return 0;
        case kDosFileNotFound:
        case kDosPathNotFound:
            ErrorNumber = kErrNoEntry;
            break;
        case kDosTooManyOpenFiles:
            ErrorNumber = kErrTooManyFiles;
            break;
        default:
            ErrorNumber = kErrAccess;
            break;
    }
    return -1;
}

int16_t FileOpen(const char* path, uint16_t flags) {
    // DOS wants the OEM character set; the caller's string stays as it is.
    char oemPath[kOemPathSize];
    int length = 0;
    while (length < kOemPathSize - 1 && path[length] != '\0') {
        oemPath[length] = path[length];
        ++length;
    }
    oemPath[length] = '\0';
    const bool pathFits = path[length] == '\0';
    AnsiToOem(oemPath, oemPath);

    LastDosError = 0;

    uint16_t access = flags & kAccessMask;
    if (access == kAccessInvalid || (flags & kRefusedFlags) != 0 ||
        ((flags & OpenTruncate) != 0 && access == OpenReadOnly)) {
        ErrorNumber = kErrInvalid;
        return -1;
    }
    // A cut copy would name another file; DOS refuses a path beyond its limit.
    if (!pathFits) {
        LastDosError = kDosPathNotFound;
        return MapDosError();
    }

    DosRegisters regs;
    regs.ax = kDosLongOpen;
    regs.bx = kOpenShareDenyNone | access;
    regs.cx = kAttrNormal;
    regs.dx = ((flags & OpenTruncate) ? kFileTruncate : kFileOpen) | ((flags & OpenCreate) ? kFileCreate : 0);
    regs.ds_si = oemPath;
    regs.carry = true;  // a DOS without the service leaves the carry as it found it
    DOS3Call(&regs);
    if (!regs.carry) return static_cast<int16_t>(regs.ax);
    if (regs.ax != kDosNoLongNames) {
        LastDosError = regs.ax;
        return MapDosError();
    }

    // No long-name interface: the classic services with the same OEM path.
    DosRegisters classic;
    if (flags & OpenCreate) {
        classic.ax = DosAx(kDosCreate);
        classic.cx = kAttrNormal;
    } else {
        classic.ax = DosAx(kDosOpen, static_cast<BYTE>(access));  // no sharing bits: compatibility mode
    }
    classic.ds_dx = oemPath;
    DOS3Call(&classic);
    if (classic.carry) {
        LastDosError = classic.ax;
        return MapDosError();
    }
    int16_t handle = static_cast<int16_t>(classic.ax);

    if (flags & OpenTruncate) {
        // Each of the two calls starts with LastDosError cleared, so the write
        // is made only after a good seek: a failed seek must not be masked.
        if (FileSeek(handle, 0, kSeekFromStart) == 0) FileWrite(handle, nullptr, 0);
        if (LastDosError != 0) {
            // Hand back no half-opened file: close it, keeping the error.
            uint16_t truncateError = LastDosError;
            FileClose(handle);
            LastDosError = truncateError;
            return MapDosError();
        }
    }
    return handle;
}

int32_t FileRead(int16_t handle, void* buffer, uint16_t count) {
    LastDosError = 0;
    DosRegisters regs;
    regs.ax = DosAx(kDosRead);
    regs.bx = static_cast<WORD>(handle);
    regs.cx = count;
    regs.ds_dx = buffer;
    DOS3Call(&regs);
    if (regs.carry) {
        LastDosError = regs.ax;
        ErrorNumber = kErrBadHandle;
        return -1;
    }
    return regs.ax;
}

int32_t FileWrite(int16_t handle, const void* buffer, uint16_t count) {
    LastDosError = 0;
    DosRegisters regs;
    regs.ax = DosAx(kDosWrite);
    regs.bx = static_cast<WORD>(handle);
    regs.cx = count;
    regs.ds_dx = const_cast<void*>(buffer);
    DOS3Call(&regs);
    if (regs.carry) {
        LastDosError = regs.ax;
        ErrorNumber = kErrBadHandle;
        return -1;
    }
    if (regs.ax != count) {  // DOS wrote part of the block: the disk is full
        ErrorNumber = kErrNoSpace;
        return -1;
    }
    return count;
}

uint32_t FileSeek(int16_t handle, int32_t offset, int16_t origin) {
    LastDosError = 0;
    if (origin > kSeekFromEnd) {
        ErrorNumber = kErrInvalid;
        return kSeekFailed;
    }
    uint32_t distance = static_cast<uint32_t>(offset);
    DosRegisters regs;
    regs.ax = DosAx(kDosSeek, static_cast<BYTE>(origin));
    regs.bx = static_cast<WORD>(handle);
    regs.cx = static_cast<WORD>(distance >> 16);
    regs.dx = static_cast<WORD>(distance & 0xFFFF);
    DOS3Call(&regs);
    if (regs.carry) {
        LastDosError = regs.ax;
        ErrorNumber = kErrBadHandle;
        return kSeekFailed;
    }
    return (static_cast<uint32_t>(regs.dx) << 16) | regs.ax;
}

int64_t FileSeek64(int16_t handle, int64_t offset, int16_t origin) {
    LastDosError = 0;
    if (origin > kSeekFromEnd) {
        ErrorNumber = kErrInvalid;
        return -1;
    }
    BYTE field[8];
    Put32(field, static_cast<DWORD>(offset));
    Put32(field + 4, static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32));
    DosRegisters regs;
    regs.ax = kDosLongSeek;
    regs.bx = static_cast<WORD>(handle);
    regs.cx = static_cast<WORD>(origin);
    regs.ds_dx = field;
    DOS3Call(&regs);
    if (regs.carry) {
        LastDosError = regs.ax;
        ErrorNumber = kErrBadHandle;
        return -1;
    }
    return static_cast<int64_t>(Little64(field));
}

int16_t FileClose(int16_t handle) {
    LastDosError = 0;
    DosRegisters regs;
    regs.ax = DosAx(kDosClose);
    regs.bx = static_cast<WORD>(handle);
    DOS3Call(&regs);
    if (regs.carry) {
        LastDosError = regs.ax;
        ErrorNumber = kErrBadHandle;
        return -1;
    }
    return 0;
}

uint16_t FileSetTime(int16_t handle, uint16_t date, uint16_t time) {
    DosRegisters regs;
    regs.ax = kDosSetFileTime;
    regs.bx = static_cast<WORD>(handle);
    regs.cx = time;
    regs.dx = date;
    DOS3Call(&regs);
    return regs.carry ? (regs.ax & 0xFF) : 0;
}
