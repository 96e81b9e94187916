// Directory and name services over DOS: existence test, make and change
// folder, select drive, the long and short forms of a path, and the probe
// whether the system offers long file names. Relies on the file layer for
// LastDosError, ErrorNumber and MapDosError.
//
// Subtle points:
// - Every service with a long-name form calls the 71xxh service first and
//   takes the classic one only when the answer is 7100h (interface missing);
//   any other failure is the service's own error and no fallback is made.
// - The classic find matches ordinary files only (attribute mask 0), so an
//   existing folder is "not found" there; MakeFolder then meets DOS's access
//   denied, which it counts as success.
// - Paths are copied into work buffers before DOS sees them, so that no
//   caller's string is touched. A path that does not fit is refused as DOS
//   refuses a path beyond its limit ("path not found"), never cut: the cut
//   name could be another folder or file.
#include "platform/dirs.h"

#include "host/host.h"
#include "platform/file.h"

using namespace host;

uint8_t FindData[kFindDataSize];

namespace {

constexpr int kWorkPathSize = kDosMaxPath;  // the copy that DOS gets: 259 characters
constexpr int kResultPathSize = 262;        // 7160h writes up to 261 bytes
constexpr int kDestinationLimit = 261;      // callers' path buffers hold 261 characters

constexpr uint16_t kErrAccess = 13;  // EACCES: MakeFolder's "already there"

// 714Eh: every entry may match (read-only, hidden, system, folder, archive),
// none is required; file times in the 64-bit form. Hidden and system files
// count as existing so that the overwrite prompt is never skipped for them.
constexpr BYTE kFindAllowedAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory |
                                        kAttrArchive;
constexpr BYTE kFindRequiredAttributes = kAttrNormal;
constexpr WORD kClassicFindOrdinaryFiles = kAttrNormal;  // 4Eh mask: no folders, hidden or system

// 7160h: CH 0x80, the long-name interface's flag for this service.
constexpr WORD kFullPathFlags = 0x8000;

constexpr int kVolumeBufferSize = 16;

constexpr char kDriveLetterA = 'A';
constexpr char kUpperCaseMask = static_cast<char>(0xDF);

// Copies at most `size` - 1 characters and terminates; false when the
// source was longer.
bool CopyBounded(char* target, const char* source, int size) {
    int i = 0;
    while (i < size - 1 && source[i] != '\0') {
        target[i] = source[i];
        ++i;
    }
    target[i] = '\0';
    return source[i] == '\0';
}

void PutDword(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace

int16_t LongOrClassicCall(const char* path, uint8_t classicService) {
    char work[kWorkPathSize];
    const bool pathFits = CopyBounded(work, path, kWorkPathSize);
    ErrorNumber = 0;
    LastDosError = 0;
    if (!pathFits) {
        LastDosError = kDosPathNotFound;
        return MapDosError();
    }

    DosRegisters regs;
    regs.ax = DosAx(kDosLongNameServices, classicService);
    regs.ds_dx = work;
    regs.carry = true;
    DOS3Call(&regs);
    if (regs.carry) {
        if (regs.ax != kDosNoLongNames) {
            LastDosError = regs.ax;
        } else {
            DosRegisters classic;
            classic.ax = DosAx(classicService);
            classic.ds_dx = work;
            DOS3Call(&classic);
            if (classic.carry) LastDosError = classic.ax;
        }
    }
    return MapDosError();
}

int16_t ChangeFolder(const char* path) { return LongOrClassicCall(path, kDosChangeDirectory); }

int16_t MakeFolder(const char* path) {
    int16_t result = LongOrClassicCall(path, kDosMakeDirectory);
    // DOS answers "access denied" when the folder is there already.
    if (ErrorNumber == kErrAccess) return 0;
    return result;
}

int16_t SelectDriveAndFolder(const char* path) {
    DosRegisters regs;
    regs.ax = DosAx(kDosSelectDisk);
    regs.dx = static_cast<uint8_t>((path[0] & kUpperCaseMask) - kDriveLetterA);
    Int21h(&regs);  // which drives exist is not asked: the change below tells
    return ChangeFolder(path);
}

int16_t FindFirstEntry(const char* path, uint8_t* record) {
    char work[kWorkPathSize];
    const bool pathFits = CopyBounded(work, path, kWorkPathSize);
    LastDosError = 0;
    if (!pathFits) {
        LastDosError = kDosPathNotFound;
        return MapDosError();
    }

    DosRegisters regs;
    regs.ax = kDosLongFindFirst;
    regs.cx = static_cast<WORD>(kFindAllowedAttributes | (kFindRequiredAttributes << 8));
    regs.si = kFindTimesFileTime;
    regs.ds_dx = work;
    regs.es_di = record;
    regs.carry = true;
    DOS3Call(&regs);
    if (!regs.carry) {
        DosRegisters close;
        close.ax = kDosLongFindClose;
        close.bx = regs.ax;  // the search handle
        close.carry = true;
        DOS3Call(&close);
    } else if (regs.ax != kDosNoLongNames) {
        LastDosError = regs.ax;
    } else {
        // Classic find through a transfer area of our own; the caller's one
        // is made current again whatever the outcome.
        uint8_t dta[kDtaSize] = {};
        DosRegisters get;
        get.ax = DosAx(kDosGetDta);
        DOS3Call(&get);
        void* previousDta = get.es_bx;

        DosRegisters set;
        set.ax = DosAx(kDosSetDta);
        set.ds_dx = dta;
        DOS3Call(&set);

        DosRegisters find;
        find.ax = DosAx(kDosFindFirst);
        find.cx = kClassicFindOrdinaryFiles;
        find.ds_dx = work;
        DOS3Call(&find);
        if (find.carry) LastDosError = find.ax;

        DosRegisters restore;
        restore.ax = DosAx(kDosSetDta);
        restore.ds_dx = previousDta;
        DOS3Call(&restore);

        if (!find.carry) {
            for (int i = 0; i < 4; ++i) record[kFindDataSizeLow + i] = dta[kDtaSize32 + i];
            PutDword(record + kFindDataSizeHigh, 0);
            for (int i = 0; i < kDtaNameSize; ++i) {  // the 8.3 name with its terminator
                record[kFindDataLongName + i] = dta[kDtaName + i];
                record[kFindDataShortName + i] = dta[kDtaName + i];
            }
        }
    }
    return MapDosError();
}

int16_t PathExists(const char* path) { return FindFirstEntry(path, FindData); }

void ConvertPathName(char* destination, const char* source, int form) {
    char result[kResultPathSize];
    result[0] = '\0';

    DosRegisters regs;
    regs.ax = kDosLongFullPath;
    regs.cx = static_cast<WORD>(kFullPathFlags | (form & 0xFF));
    regs.ds_si = const_cast<char*>(source);
    regs.es_di = result;
    regs.carry = true;
    DOS3Call(&regs);  // success is not asked: an untouched result means "keep the path"
    result[kResultPathSize - 1] = '\0';

    // The destination may be the source itself: then an untouched result
    // leaves it as it is.
    if (result[0] != '\0')
        CopyBounded(destination, result, kDestinationLimit + 1);
    else if (destination != source)
        CopyBounded(destination, source, kDestinationLimit + 1);
}

void ShortPathName(char* destination, const char* source) {
    ConvertPathName(destination, source, kPathFormShort);
}

void LongPathName(char* destination, const char* source) {
    ConvertPathName(destination, source, kPathFormLong);
}

uint16_t HasLongNameSupport() {
    char root[kVolumeBufferSize] = "C:\\";  // the probe always asks about drive C:
    char fileSystem[kVolumeBufferSize] = {};
    DosRegisters regs;
    regs.ax = kDosLongVolumeInfo;
    regs.cx = kVolumeBufferSize;
    regs.ds_dx = root;
    regs.es_di = fileSystem;
    regs.carry = true;
    Int21h(&regs);
    return (!regs.carry && (regs.bx & kFsLfnApis) != 0) ? 1 : 0;
}
