// The DOS services (INT 21h) on Win32 file calls. Every service that the
// file layer and the directory services use is answered here: the classic
// ones (0Eh .. 5701h) and the long-name ones of Windows 95 (71xxh), with the
// test seams consulted first.
//
// Relies on: the A functions of the file system, which take names in the
// ANSI code page; the DOS names arrive in OEM and are converted on the way in
// (OemToCharA), names handed back are converted to OEM on the way out.
//
// Subtle points:
// - DOS handles are 16-bit numbers; a small table maps them to HANDLEs. The
//   numbers start at 5 (0 to 4 are DOS's standard devices), so a handle is
//   never 0, which the program takes as "no file".
// - Win32 error codes below 90 are the DOS codes by design and pass through;
//   the few larger ones that these services meet are mapped to the code DOS
//   gives in their place (an existing folder is "access denied", as on DOS).
// - A write that meets a full disk is not a failure on DOS: it returns with
//   fewer bytes written. A write of 0 bytes cuts the file at its position.
// - The classic find (4Eh) matches hidden, system and folder entries only
//   when the attribute mask asks for them, so mask 0 finds ordinary files.
// - 5701h takes the DOS date and time as local time.
// - Nothing is made or written through a link (links.cpp): a link where a
//   folder of the path goes is "path not found", one in the file's own place
//   is refused ("access denied"), and the finds report nothing behind one.
//   Reading follows links as any reader does.
// - A file opened for reading by the name that the program's own name came
//   back as, after a character of its folder was lost in the code pages, is
//   the program's own file (own_file.cpp).
#include <cstring>

#include "host/common/little_endian.h"
#include "host/common/seam_state.h"
#include "host/win32/win32.h"

namespace host {

namespace {

// DOS error codes besides those of dos.h.
constexpr WORD kDosInvalidFunction = 1;
constexpr WORD kDosInvalidAccess = 12;
constexpr WORD kDosSeekError = 25;
constexpr WORD kDosLastPassThrough = 89;  // Win32 codes up to here are DOS codes

// Service numbers (AH, or AX where AL selects a sub-function).
constexpr BYTE kSelectDisk = 0x0E;
constexpr BYTE kSetDta = 0x1A;
constexpr BYTE kGetDta = 0x2F;
constexpr BYTE kMakeDirectory = 0x39;
constexpr BYTE kChangeDirectory = 0x3B;
constexpr BYTE kCreate = 0x3C;
constexpr BYTE kOpen = 0x3D;
constexpr BYTE kClose = 0x3E;
constexpr BYTE kRead = 0x3F;
constexpr BYTE kWrite = 0x40;
constexpr BYTE kSeek = 0x42;
constexpr BYTE kFindFirst = 0x4E;
constexpr WORD kSetFileTime = 0x5701;
constexpr BYTE kLongNamePrefix = 0x71;  // AH of every long-name service
constexpr BYTE kLongMakeDirectory = 0x39;
constexpr BYTE kLongChangeDirectory = 0x3B;
constexpr BYTE kLongFindFirst = 0x4E;
constexpr BYTE kLongFullPath = 0x60;
constexpr BYTE kLongOpen = 0x6C;
constexpr BYTE kLongVolumeInfo = 0xA0;
constexpr BYTE kLongFindClose = 0xA1;

// DOS file attributes; the Win32 ones have the same bit values.
constexpr DWORD kAttrReadOnly = 0x01;
constexpr DWORD kAttrHidden = 0x02;
constexpr DWORD kAttrSystem = 0x04;
constexpr DWORD kAttrDirectory = 0x10;
constexpr DWORD kAttrArchive = 0x20;
constexpr DWORD kCreatableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
// Entries with these attributes match a search only when its mask allows them.
constexpr DWORD kAttrNeedAllowing = kAttrHidden | kAttrSystem | kAttrDirectory;

// Open modes: access in bits 0-2, sharing in bits 4-6.
constexpr WORD kAccessMask = 0x0007;
constexpr WORD kAccessRead = 0;
constexpr WORD kAccessWrite = 1;
constexpr WORD kAccessBoth = 2;
constexpr WORD kShareMask = 0x0070;
constexpr WORD kShareDenyAll = 0x0010;
constexpr WORD kShareDenyWrite = 0x0020;
constexpr WORD kShareDenyRead = 0x0030;

// 716Ch actions: what to do when the file exists (low nibble) or is missing.
constexpr WORD kIfExistsMask = 0x000F;
constexpr WORD kIfExistsOpen = 0x0001;
constexpr WORD kIfExistsTruncate = 0x0002;
constexpr WORD kIfMissingCreate = 0x0010;
constexpr WORD kTakenOpened = 1;
constexpr WORD kTakenCreated = 2;
constexpr WORD kTakenReplaced = 3;

// 7160h forms (CL).
constexpr BYTE kFormFull = 0;
constexpr BYTE kFormShort = 1;
constexpr BYTE kFormLong = 2;
constexpr DWORD kFullPathResultSize = 261;  // the caller's destination holds 261 bytes

// 71A0h answers.
constexpr WORD kVolumeLongNames = 0x4000;  // the long-name functions work here
constexpr DWORD kVolumeFlagsKept = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES |
                                   FILE_UNICODE_ON_DISK | FILE_VOLUME_IS_COMPRESSED;
constexpr WORD kLongestPath = MAX_PATH;

// 714Eh: SI 1 asks for DOS date and time instead of 64-bit file times.
constexpr WORD kFindDosTimes = 1;

constexpr int kPathSize = MAX_PATH + 1;  // a converted path with its terminator
constexpr int kDosNameSize = 13;         // 8.3 name with its terminator
constexpr int kDefaultDtaSize = 128;     // the transfer area DOS keeps in the PSP

constexpr WORD kFirstHandle = 5;  // 0 to 4: the standard devices of DOS
constexpr int kMaxFiles = 32;
constexpr int kMaxSearches = 4;

HANDLE openFiles[kMaxFiles];      // DOS handle kFirstHandle + i; 0 = free
HANDLE openSearches[kMaxSearches];  // 714Eh search handle i + 1; 0 = free
BYTE defaultDta[kDefaultDtaSize];
void* currentDta = defaultDta;

void Fail(DosRegisters* r, WORD error) {
    r->carry = true;
    r->ax = error;
}

void Succeed(DosRegisters* r) { r->carry = false; }

WORD DosError(DWORD win32Error) {
    if (win32Error != 0 && win32Error <= kDosLastPassThrough) return static_cast<WORD>(win32Error);
    switch (win32Error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
        return kDosAccessDenied;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return kDosPathNotFound;
    case ERROR_NEGATIVE_SEEK:
        return kDosSeekError;
    default:
        return kDosAccessDenied;
    }
}

void FailWithLastError(DosRegisters* r) { Fail(r, DosError(::GetLastError())); }

// The OEM path as the A functions want it; false when it does not fit.
bool ToAnsiPath(const void* oem, char* ansi) {
    const char* text = static_cast<const char*>(oem);
    if (!text || std::strlen(text) >= static_cast<size_t>(kPathSize)) return false;
    ::OemToCharA(text, ansi);
    return true;
}

// Copies an ANSI name into `size` bytes of a DOS record, in OEM.
void PutOemName(BYTE* at, const char* ansi, int size) {
    char oem[kPathSize];
    ::CharToOemA(ansi, oem);
    int i = 0;
    for (; i < size - 1 && oem[i] != '\0'; ++i) at[i] = static_cast<BYTE>(oem[i]);
    for (; i < size; ++i) at[i] = 0;
}

HANDLE FileOf(WORD dosHandle) {
    if (dosHandle < kFirstHandle || dosHandle >= kFirstHandle + kMaxFiles) return nullptr;
    return openFiles[dosHandle - kFirstHandle];
}

// Enters a HANDLE into the table; 0 when the table is full (the HANDLE is
// closed then).
WORD AddFile(HANDLE file) {
    for (int i = 0; i < kMaxFiles; ++i) {
        if (!openFiles[i]) {
            openFiles[i] = file;
            return static_cast<WORD>(kFirstHandle + i);
        }
    }
    ::CloseHandle(file);
    return 0;
}

bool HasFreeFile() {
    for (int i = 0; i < kMaxFiles; ++i)
        if (!openFiles[i]) return true;
    return false;
}

DWORD DesiredAccess(WORD access) {
    switch (access) {
    case kAccessRead: return GENERIC_READ;
    case kAccessWrite: return GENERIC_WRITE;
    default: return GENERIC_READ | GENERIC_WRITE;
    }
}

// Compatibility mode and "deny none" let every other opener in, as on a
// DOS without SHARE.
DWORD ShareMode(WORD mode) {
    switch (mode & kShareMask) {
    case kShareDenyAll: return 0;
    case kShareDenyWrite: return FILE_SHARE_READ;
    case kShareDenyRead: return FILE_SHARE_WRITE;
    default: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

DWORD CreationAttributes(WORD dosAttributes) {
    const DWORD attributes = dosAttributes & kCreatableAttributes;
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// An open that may write or create, never through a link: one where a
// folder of the path goes is "path not found", as a file there would be; one
// in the file's own place is refused ("access denied"). Where nothing is
// seen, a file is made only if nothing is there indeed (CREATE_NEW): Wine
// shows a link that points nowhere as nothing, and would make the file it
// points to. INVALID_HANDLE_VALUE with *error set on failure.
HANDLE CreateNotThroughLinks(const char* path, DWORD access, DWORD share, DWORD disposition,
                             DWORD attributes, WORD* error) {
    if (win32::PassesLink(path)) {
        *error = kDosPathNotFound;
        return INVALID_HANDLE_VALUE;
    }
    const win32::EntryKind entry = win32::EntryAt(path);
    if (entry == win32::EntryKind::kLink) {
        *error = kDosAccessDenied;
        return INVALID_HANDLE_VALUE;
    }
    const bool mayCreate = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    const DWORD made = entry == win32::EntryKind::kNone && mayCreate ? CREATE_NEW : disposition;
    HANDLE file = ::CreateFileA(path, access, share, nullptr, made, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        *error = made != disposition && failure == ERROR_FILE_EXISTS ? kDosAccessDenied : DosError(failure);
    }
    return file;
}

// Opens or creates through CreateFileA and enters the result into the table;
// AX the DOS handle on success. A file opened for reading only may be the
// program's own, by the name it came back as (own_file.cpp).
bool OpenInto(DosRegisters* r, const void* oemPath, DWORD access, DWORD share, DWORD disposition,
              DWORD attributes) {
    char path[kPathSize];
    if (!ToAnsiPath(oemPath, path)) {
        Fail(r, kDosPathNotFound);
        return false;
    }
    if (!HasFreeFile()) {
        Fail(r, kDosTooManyOpenFiles);
        return false;
    }
    HANDLE file;
    WORD error = 0;
    WCHAR ownFile[kPathSize];
    if (access & GENERIC_WRITE || disposition != OPEN_EXISTING)
        file = CreateNotThroughLinks(path, access, share, disposition, attributes, &error);
    else if (win32::OwnFileBehind(path, ownFile, kPathSize))
        file = ::CreateFileW(ownFile, access, share, nullptr, disposition, attributes, nullptr);
    else
        file = ::CreateFileA(path, access, share, nullptr, disposition, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Fail(r, error != 0 ? error : DosError(::GetLastError()));
        return false;
    }
    r->ax = AddFile(file);
    Succeed(r);
    return true;
}

void Create(DosRegisters* r) {
    OpenInto(r, r->ds_dx, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
             CREATE_ALWAYS, CreationAttributes(r->cx));
}

void Open(DosRegisters* r) {
    const WORD mode = r->ax & 0xFF;
    const WORD access = mode & kAccessMask;
    if (access > kAccessBoth) return Fail(r, kDosInvalidAccess);
    OpenInto(r, r->ds_dx, DesiredAccess(access), ShareMode(mode), OPEN_EXISTING,
             FILE_ATTRIBUTE_NORMAL);
}

void LongOpen(DosRegisters* r) {
    const WORD access = r->bx & kAccessMask;
    if (access > kAccessBoth) return Fail(r, kDosInvalidAccess);
    const WORD ifExists = r->dx & kIfExistsMask;
    const bool createMissing = (r->dx & kIfMissingCreate) != 0;
    DWORD disposition;
    if (ifExists == kIfExistsOpen)
        disposition = createMissing ? OPEN_ALWAYS : OPEN_EXISTING;
    else if (ifExists == kIfExistsTruncate)
        disposition = createMissing ? CREATE_ALWAYS : TRUNCATE_EXISTING;
    else if (ifExists == 0 && createMissing)
        disposition = CREATE_NEW;
    else
        return Fail(r, kDosInvalidFunction);

    if (!OpenInto(r, r->ds_si, DesiredAccess(access), ShareMode(r->bx), disposition,
                  CreationAttributes(r->cx)))
        return;
    // OPEN_ALWAYS and CREATE_ALWAYS tell through the last error whether the
    // file was there.
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    switch (disposition) {
    case OPEN_EXISTING: r->cx = kTakenOpened; break;
    case TRUNCATE_EXISTING: r->cx = kTakenReplaced; break;
    case CREATE_NEW: r->cx = kTakenCreated; break;
    case OPEN_ALWAYS: r->cx = existed ? kTakenOpened : kTakenCreated; break;
    default: r->cx = existed ? kTakenReplaced : kTakenCreated; break;
    }
}

void Close(DosRegisters* r) {
    HANDLE file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    openFiles[r->bx - kFirstHandle] = nullptr;
    if (!::CloseHandle(file)) return FailWithLastError(r);
    Succeed(r);
}

void Read(DosRegisters* r) {
    HANDLE file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    const WORD count = seam_internal::LimitRead(r->cx);
    ::DWORD done = 0;
    if (!::ReadFile(file, r->ds_dx, count, &done, nullptr)) return FailWithLastError(r);
    r->ax = static_cast<WORD>(done);
    Succeed(r);
}

void Write(DosRegisters* r) {
    HANDLE file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    const WORD count = seam_internal::LimitWrite(r->cx);
    if (r->cx == 0) {  // DOS: a write of nothing sets the end of the file here
        if (!::SetEndOfFile(file)) return FailWithLastError(r);
        r->ax = 0;
        return Succeed(r);
    }
    ::DWORD done = 0;
    if (!::WriteFile(file, r->ds_dx, count, &done, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL)
            return Fail(r, DosError(error));
        // A full disk: DOS reports the bytes it managed, without an error.
    }
    r->ax = static_cast<WORD>(done);
    Succeed(r);
}

void Seek(DosRegisters* r) {
    HANDLE file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    static const DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    const BYTE origin = r->ax & 0xFF;
    if (origin > 2) return Fail(r, kDosInvalidFunction);
    const LONG distance = static_cast<LONG>((static_cast<DWORD>(r->cx) << 16) | r->dx);
    // From the start CX:DX is an unsigned position (files reach 4 GiB - 1);
    // from elsewhere a signed distance. The high half says which.
    LONG high = origin == 0 || distance >= 0 ? 0 : -1;
    ::SetLastError(NO_ERROR);
    const DWORD position = ::SetFilePointer(file, distance, &high, kMethods[origin]);
    if (position == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR)
        return FailWithLastError(r);
    r->ax = static_cast<WORD>(position);
    r->dx = static_cast<WORD>(position >> 16);
    Succeed(r);
}

void SetFileTime(DosRegisters* r) {
    HANDLE file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    FILETIME local, universal;
    if (!::DosDateTimeToFileTime(r->dx, r->cx, &local) ||
        !::LocalFileTimeToFileTime(&local, &universal) ||
        !::SetFileTime(file, nullptr, nullptr, &universal))
        return FailWithLastError(r);
    Succeed(r);
}

// Make and change folder: DOS knows no "file not found" for them, a missing
// folder on the way is "path not found".
void PathCall(DosRegisters* r, const void* oemPath, BOOL(WINAPI* call)(LPCSTR)) {
    char path[kPathSize];
    if (!ToAnsiPath(oemPath, path)) return Fail(r, kDosPathNotFound);
    if (!call(path)) {
        const WORD error = DosError(::GetLastError());
        return Fail(r, error == kDosFileNotFound ? kDosPathNotFound : error);
    }
    Succeed(r);
}

// A folder is made only where no link on the way would carry it elsewhere.
BOOL WINAPI MakeDirectory(LPCSTR path) {
    if (win32::PassesLink(path)) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return ::CreateDirectoryA(path, nullptr);
}
BOOL WINAPI ChangeDirectory(LPCSTR path) { return ::SetCurrentDirectoryA(path); }

void SelectDisk(DosRegisters* r) {
    const char drive[3] = {static_cast<char>('A' + (r->dx & 0xFF)), ':', '\0'};
    ::SetCurrentDirectoryA(drive);  // DOS does not report a missing drive here
    // AL: the number of drive letters in use (the highest present drive).
    const DWORD drives = ::GetLogicalDrives();
    BYTE count = 0;
    for (int bit = 0; bit < 26; ++bit)
        if (drives & (1u << bit)) count = static_cast<BYTE>(bit + 1);
    r->ax = static_cast<WORD>((r->ax & 0xFF00) | count);
    Succeed(r);
}

bool AttributesAllowed(DWORD attributes, BYTE allowed, BYTE required) {
    const DWORD dos = attributes & 0x3F;
    if ((dos & kAttrNeedAllowing & ~static_cast<DWORD>(allowed)) != 0) return false;
    return (dos & required) == required;
}

// FindFirstFileA up to the first entry that the masks let through; the
// search stays open for the caller, who closes it.
HANDLE FindMatching(DosRegisters* r, const void* oemPattern, BYTE allowed, BYTE required,
                    WIN32_FIND_DATAA* found) {
    char pattern[kPathSize];
    if (!ToAnsiPath(oemPattern, pattern)) {
        Fail(r, kDosPathNotFound);
        return INVALID_HANDLE_VALUE;
    }
    // Nothing right behind a link is reported as there. Only the folder that
    // holds the entry is looked at: the program asks about a path's folders
    // from the outermost in, so a link further out has been met before, and
    // the whole way is checked where anything is made or written.
    if (win32::HeldByLink(pattern)) {
        Fail(r, kDosPathNotFound);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE search = ::FindFirstFileA(pattern, found);
    if (search == INVALID_HANDLE_VALUE) {
        FailWithLastError(r);
        return search;
    }
    while (!AttributesAllowed(found->dwFileAttributes, allowed, required)) {
        if (!::FindNextFileA(search, found)) {
            ::FindClose(search);
            Fail(r, kDosNoMoreFiles);
            return INVALID_HANDLE_VALUE;
        }
    }
    return search;
}

const char* ShortName(const WIN32_FIND_DATAA& found) {
    return found.cAlternateFileName[0] != '\0' ? found.cAlternateFileName : found.cFileName;
}

void DosTimeOf(const FILETIME& universal, WORD* date, WORD* time) {
    FILETIME local;
    *date = 0;
    *time = 0;
    if (::FileTimeToLocalFileTime(&universal, &local)) ::FileTimeToDosDateTime(&local, date, time);
}

void FindFirst(DosRegisters* r) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindMatching(r, r->ds_dx, static_cast<BYTE>(r->cx), 0, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    ::FindClose(search);  // 4Fh (find next) is not offered

    BYTE* dta = static_cast<BYTE*>(currentDta);
    WORD date, time;
    DosTimeOf(found.ftLastWriteTime, &date, &time);
    dta[kDtaAttribute] = static_cast<BYTE>(found.dwFileAttributes & 0x3F);
    Put16(dta + kDtaTime, time);
    Put16(dta + kDtaDate, date);
    Put32(dta + kDtaSize32, found.nFileSizeLow);
    PutOemName(dta + kDtaName, ShortName(found), kDosNameSize);
    Succeed(r);
}

void PutFileTime(BYTE* at, const FILETIME& time, bool dosTimes) {
    if (dosTimes) {
        WORD date, dosTime;
        DosTimeOf(time, &date, &dosTime);
        Put16(at, dosTime);
        Put16(at + 2, date);
        Put32(at + 4, 0);
    } else {
        Put32(at, time.dwLowDateTime);
        Put32(at + 4, time.dwHighDateTime);
    }
}

void LongFindFirst(DosRegisters* r) {
    int slot = 0;
    while (slot < kMaxSearches && openSearches[slot]) ++slot;
    if (slot == kMaxSearches) return Fail(r, kDosTooManyOpenFiles);

    WIN32_FIND_DATAA found;
    HANDLE search = FindMatching(r, r->ds_dx, static_cast<BYTE>(r->cx),
                                 static_cast<BYTE>(r->cx >> 8), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    openSearches[slot] = search;

    // The find-data record: attributes, three file times, size high and
    // low, 8 reserved bytes, the long name and the short name (empty when
    // the long name is a valid 8.3 name already).
    BYTE* record = static_cast<BYTE*>(r->es_di);
    std::memset(record, 0, kFindDataSize);
    const bool dosTimes = r->si == kFindDosTimes;
    Put32(record + kFindDataAttributes, found.dwFileAttributes);
    PutFileTime(record + 4, found.ftCreationTime, dosTimes);
    PutFileTime(record + 12, found.ftLastAccessTime, dosTimes);
    PutFileTime(record + 20, found.ftLastWriteTime, dosTimes);
    Put32(record + kFindDataSizeHigh, found.nFileSizeHigh);
    Put32(record + kFindDataSizeLow, found.nFileSizeLow);
    PutOemName(record + kFindDataLongName, found.cFileName, MAX_PATH);
    PutOemName(record + kFindDataShortName, found.cAlternateFileName, 14);
    r->ax = static_cast<WORD>(slot + 1);
    Succeed(r);
}

void LongFindClose(DosRegisters* r) {
    const WORD slot = r->bx - 1;
    if (r->bx == 0 || slot >= kMaxSearches || !openSearches[slot]) return Fail(r, kDosInvalidHandle);
    ::FindClose(openSearches[slot]);
    openSearches[slot] = nullptr;
    Succeed(r);
}

void LongVolumeInfo(DosRegisters* r) {
    char root[kPathSize];
    if (!ToAnsiPath(r->ds_dx, root)) return Fail(r, kDosPathNotFound);
    char fileSystem[kPathSize] = {};
    ::DWORD longestName = 0, flags = 0;
    if (!::GetVolumeInformationA(root, nullptr, 0, nullptr, &longestName, &flags, fileSystem,
                                 sizeof fileSystem))
        return FailWithLastError(r);
    if (r->es_di && r->cx > 0) PutOemName(static_cast<BYTE*>(r->es_di), fileSystem, r->cx);
    // The long-name functions here work on every volume the system mounts.
    r->bx = static_cast<WORD>((flags & kVolumeFlagsKept) | kVolumeLongNames);
    r->cx = static_cast<WORD>(longestName);
    r->dx = kLongestPath;
    Succeed(r);
}

void LongFullPath(DosRegisters* r) {
    char source[kPathSize];
    if (!ToAnsiPath(r->ds_si, source)) return Fail(r, kDosPathNotFound);
    // The form is that of the full path, as DOS gives it for relative names.
    char full[kPathSize];
    DWORD length = ::GetFullPathNameA(source, kPathSize, full, nullptr);
    if (length == 0) return FailWithLastError(r);
    if (length >= static_cast<DWORD>(kPathSize)) return Fail(r, kDosPathNotFound);

    char result[kPathSize];
    const BYTE form = r->cx & 0xFF;
    if (form == kFormShort)
        length = ::GetShortPathNameA(full, result, kPathSize);
    else if (form == kFormLong)
        length = ::GetLongPathNameA(full, result, kPathSize);
    else if (form == kFormFull)
        length = static_cast<DWORD>(std::strlen(std::strcpy(result, full)));
    else
        return Fail(r, kDosInvalidFunction);
    if (length == 0) return FailWithLastError(r);
    if (length >= kFullPathResultSize) return Fail(r, kDosPathNotFound);
    ::CharToOemA(result, static_cast<char*>(r->es_di));
    Succeed(r);
}

void LongNameService(DosRegisters* r) {
    if (seam_internal::LongNamesAbsent()) return Fail(r, kDosNoLongNames);
    switch (r->ax & 0xFF) {
    case kLongMakeDirectory: return PathCall(r, r->ds_dx, MakeDirectory);
    case kLongChangeDirectory: return PathCall(r, r->ds_dx, ChangeDirectory);
    case kLongFindFirst: return LongFindFirst(r);
    case kLongFindClose: return LongFindClose(r);
    case kLongOpen: return LongOpen(r);
    case kLongVolumeInfo: return LongVolumeInfo(r);
    case kLongFullPath: return LongFullPath(r);
    default: return Fail(r, kDosNoLongNames);  // a function this DOS does not offer
    }
}

void Service(DosRegisters* r) {
    WORD error = 0;
    if (seam_internal::DosCallShouldFail(r->ax, &error)) return Fail(r, error);
    if (r->ax == kSetFileTime) return SetFileTime(r);
    switch (r->ax >> 8) {
    case kSelectDisk: return SelectDisk(r);
    case kSetDta:
        currentDta = r->ds_dx;
        return Succeed(r);
    case kGetDta:
        r->es_bx = currentDta;
        return Succeed(r);
    case kMakeDirectory: return PathCall(r, r->ds_dx, MakeDirectory);
    case kChangeDirectory: return PathCall(r, r->ds_dx, ChangeDirectory);
    case kCreate: return Create(r);
    case kOpen: return Open(r);
    case kClose: return Close(r);
    case kRead: return Read(r);
    case kWrite: return Write(r);
    case kSeek: return Seek(r);
    case kFindFirst: return FindFirst(r);
    case kLongNamePrefix: return LongNameService(r);
    default: return Fail(r, kDosInvalidFunction);
    }
}

}  // namespace

void DOS3Call(DosRegisters* registers) { Service(registers); }
void Int21h(DosRegisters* registers) { Service(registers); }

}  // namespace host
