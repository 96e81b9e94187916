// The DOS services (INT 21h) on Win32 file calls. Every service that the
// file layer and the directory services use is answered here: the classic
// ones (0Eh .. 5701h) and the long-name ones of Windows 95 (71xxh), once the
// shared entry (dos_dispatch.cpp) has consulted the test seams and picked
// the service.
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
// - Writes to a file opened for writing are held in the shared write-behind
//   buffer (write_behind.h): under Wine every WriteFile is a trip through
//   the system, and the program writes 2048 bytes at a time. Every other
//   call on the handle, a read or seek on another handle of the same file
//   (same file index) and every open or find by name come after the held
//   bytes are written; a held write that failed fails the handle's next call.
// - A file opened for reading only is read ahead in pieces of 64 KiB
//   (read_ahead.h), each one ReadFile at an offset: the program reads its
//   own file a header, a name and a block at a time, and under Wine every
//   ReadFile and SetFilePointer is a system call. Reads and seeks on it
//   answer as plain ones; bytes that reach a file, and an open that empties
//   it, drop what the other handles of that file read ahead.
// - Nothing is made or written through a link below the target folder
//   (links.cpp, handle_walk.cpp): a link where a folder of the path goes is
//   "path not found", one in the file's own place is refused ("access
//   denied"), and the finds report nothing behind one.
//   Reading follows links as any reader does.
// - A file opened for reading by the name that the program's own name came
//   back as, after a character of its folder was lost in the code pages, is
//   the program's own file (own_file.cpp).
#include <cstring>

#include "host/common/dos_services.h"
#include "host/common/read_ahead.h"
#include "host/common/seam_state.h"
#include "host/common/write_behind.h"
#include "host/little_endian.h"
#include "host/win32/win32.h"

#include <winternl.h>  // after <windows.h>, which win32.h brings in

namespace host {

namespace {

using dos::Fail;
using dos::Succeed;

constexpr WORD kDosLastPassThrough = 89;  // Win32 codes up to here are DOS codes

constexpr DWORD kCreatableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

constexpr DWORD kFullPathResultSize = 261;  // the caller's destination holds 261 bytes

// 71A0h answers.
constexpr DWORD kVolumeFlagsKept = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES |
                                   FILE_UNICODE_ON_DISK | FILE_VOLUME_IS_COMPRESSED;

constexpr int kPathSize = MAX_PATH + 1;  // a converted path with its terminator

constexpr int kMaxFiles = 32;
constexpr int kMaxSearches = 4;

intptr_t fileSlots[kMaxFiles];  // the HANDLE of each open DOS handle
dos::NumberTable files = {fileSlots, kMaxFiles, dos::kFirstFileHandle};
static_assert(kMaxFiles <= write_behind::kMaxFiles, "every handle slot can hold writes");
// The index of each open file on its volume, asked for when first needed.
struct FileIndex {
    bool known;
    LONGLONG value;
};
FileIndex fileIndexes[kMaxFiles];
intptr_t searchSlots[kMaxSearches];  // the HANDLE of each open 714Eh search
dos::NumberTable searches = {searchSlots, kMaxSearches, dos::kFirstSearchHandle};
// A 714Eh search answered without a system search (see ExactFind): no
// HANDLE to close.
HANDLE const kAnsweredSearch = INVALID_HANDLE_VALUE;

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

HANDLE FileOf(WORD dosHandle) { return reinterpret_cast<HANDLE>(dos::Lookup(files, dosHandle)); }

// Enters a HANDLE into the table; 0 when the table is full (the HANDLE is
// closed then).
WORD AddFile(HANDLE file) {
    const WORD handle = dos::Enter(&files, reinterpret_cast<intptr_t>(file));
    if (handle == 0) ::CloseHandle(file);
    return handle;
}

DWORD DesiredAccess(WORD access) {
    switch (access) {
        case kOpenAccessReadOnly:
            return GENERIC_READ;
        case kOpenAccessWriteOnly:
            return GENERIC_WRITE;
        default:
            return GENERIC_READ | GENERIC_WRITE;
    }
}

// Compatibility mode and "deny none" let every other opener in, as on a
// DOS without SHARE.
DWORD ShareMode(WORD mode) {
    switch (mode & kOpenShareMask) {
        case kOpenShareDenyReadWrite:
            return 0;
        case kOpenShareDenyWrite:
            return FILE_SHARE_READ;
        case kOpenShareDenyRead:
            return FILE_SHARE_WRITE;
        default:
            return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

DWORD CreationAttributes(WORD dosAttributes) {
    const DWORD attributes = dosAttributes & kCreatableAttributes;
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// An open that may write or create, never through a link: one where a
// folder of the path goes is "path not found", as a file there would be; one
// in the file's own place is refused ("access denied"); see handle_walk.cpp.
// INVALID_HANDLE_VALUE with *error set on failure.
HANDLE CreateNotThroughLinks(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes,
                             WORD* error) {
    DWORD failure = 0;
    HANDLE file = win32::OpenForWriting(path, access, share, disposition, attributes, &failure);
    if (file == INVALID_HANDLE_VALUE) *error = DosError(failure);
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
    if (!dos::HasRoom(files)) {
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
    // The callers read the open's last error (did the file exist?): kept
    // across the bookkeeping below.
    const DWORD openError = ::GetLastError();
    r->ax = AddFile(file);
    if (r->ax == 0) {  // the room checked above is gone (AddFile closed the file)
        Fail(r, kDosTooManyOpenFiles);
        return false;
    }
    const int slot = r->ax - dos::kFirstFileHandle;
    fileIndexes[slot].known = false;
    write_behind::Opened(slot, (access & GENERIC_WRITE) != 0);
    if (!(access & GENERIC_WRITE)) read_ahead::Start(slot, 0);  // a new handle stands at the start
    // An emptied file holds none of what other handles of it read ahead.
    if (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) read_ahead::DropOthers(slot);
    ::SetLastError(openError);
    Succeed(r);
    return true;
}

// --- held writes --------------------------------------------------------

// The file's index on its volume. FileInternalInformation is answered from
// the open file itself; the volume's serial number, which would make the
// index unique, costs a volume query (under Wine a round of requests), and
// an index shared across volumes only writes held bytes out early.
bool IndexOf(int slot, LONGLONG* index) {
    FileIndex& known = fileIndexes[slot];
    if (!known.known) {
        IO_STATUS_BLOCK status;
        FILE_INTERNAL_INFORMATION information;
        if (::NtQueryInformationFile(reinterpret_cast<HANDLE>(fileSlots[slot]), &status, &information,
                                     sizeof information, FileInternalInformation) != 0)
            return false;
        known.value = information.IndexNumber.QuadPart;
        known.known = true;
    }
    *index = known.value;
    return true;
}

}  // namespace

namespace dos {

void Create(DosRegisters* r) {
    OpenInto(r, r->ds_dx, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS,
             CreationAttributes(r->cx));
}

void Open(DosRegisters* r) {
    const WORD mode = r->ax & 0xFF;
    const WORD access = mode & kOpenAccessMask;
    if (access > kOpenAccessReadWrite) return Fail(r, kDosInvalidAccess);
    OpenInto(r, r->ds_dx, DesiredAccess(access), ShareMode(mode), OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

void LongOpen(DosRegisters* r) {
    const WORD access = r->bx & kOpenAccessMask;
    if (access > kOpenAccessReadWrite) return Fail(r, kDosInvalidAccess);
    const WORD ifExists = r->dx & kActionIfExistsMask;
    const bool createMissing = (r->dx & kFileCreate) != 0;
    DWORD disposition;
    if (ifExists == kFileOpen)
        disposition = createMissing ? OPEN_ALWAYS : OPEN_EXISTING;
    else if (ifExists == kFileTruncate)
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
        case OPEN_EXISTING:
            r->cx = kActionOpened;
            break;
        case TRUNCATE_EXISTING:
            r->cx = kActionReplacedOpened;
            break;
        case CREATE_NEW:
            r->cx = kActionCreatedOpened;
            break;
        case OPEN_ALWAYS:
            r->cx = existed ? kActionOpened : kActionCreatedOpened;
            break;
        default:
            r->cx = existed ? kActionReplacedOpened : kActionCreatedOpened;
            break;
    }
}

void Close(DosRegisters* r) {
    HANDLE file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    WORD heldError = 0;
    const bool settled = write_behind::Settle(r->bx - kFirstFileHandle, &heldError);
    read_ahead::Stop(r->bx - kFirstFileHandle);
    Release(&files, r->bx);
    if (!::CloseHandle(file)) return FailWithLastError(r);
    if (!settled) return Fail(r, heldError);  // closed, but its last bytes did not all reach the disk
    Succeed(r);
}

void Read(DosRegisters* r) {
    HANDLE file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    if (!write_behind::SettleCall(r)) return;
    const WORD count = seam_internal::LimitRead(r->cx);
    const int slot = r->bx - kFirstFileHandle;
    if (read_ahead::Serves(slot)) {
        WORD done = 0, error = 0;
        if (!read_ahead::Read(slot, static_cast<BYTE*>(r->ds_dx), count, &done, &error))
            return Fail(r, error);
        r->ax = done;
        return Succeed(r);
    }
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
        if (!write_behind::SettleCall(r)) return;
        if (!::SetEndOfFile(file)) return FailWithLastError(r);
        read_ahead::DropOthers(r->bx - kFirstFileHandle);
        r->ax = 0;
        return Succeed(r);
    }
    WORD taken = 0, error = 0;
    if (!write_behind::Write(r->bx - kFirstFileHandle, static_cast<const BYTE*>(r->ds_dx), count, &taken,
                             &error))
        return Fail(r, error);
    r->ax = taken;
    Succeed(r);
}

void Seek(DosRegisters* r) {
    HANDLE file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    static const DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};  // by DOS's origin
    const BYTE origin = r->ax & 0xFF;
    if (origin > kSeekFromEnd) return Fail(r, kDosInvalidFunction);
    if (!write_behind::SettleCall(r)) return;
    const LONG distance = static_cast<LONG>((static_cast<DWORD>(r->cx) << 16) | r->dx);
    // From the start CX:DX is an unsigned position (files reach 4 GiB - 1);
    // from elsewhere a signed distance. The high half says which.
    LONG high = origin == kSeekFromStart || distance >= 0 ? 0 : -1;
    const int slot = r->bx - kFirstFileHandle;
    if (read_ahead::Serves(slot)) {
        const int64_t wide = (static_cast<int64_t>(high) << 32) | static_cast<DWORD>(distance);
        int64_t position;
        WORD error = 0;
        if (!read_ahead::Seek(slot, origin, wide, &position, &error)) return Fail(r, error);
        r->ax = static_cast<WORD>(position);  // DX:AX the low 32 bits, as SetFilePointer's result
        r->dx = static_cast<WORD>(static_cast<uint64_t>(position) >> 16);
        return Succeed(r);
    }
    ::SetLastError(NO_ERROR);
    const DWORD position = ::SetFilePointer(file, distance, &high, kMethods[origin]);
    if (position == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) return FailWithLastError(r);
    r->ax = static_cast<WORD>(position);
    r->dx = static_cast<WORD>(position >> 16);
    Succeed(r);
}

void SetFileTime(DosRegisters* r) {
    HANDLE file = FileOf(r->bx);
    if (!file) return Fail(r, kDosInvalidHandle);
    if (!write_behind::SettleCall(r)) return;  // the held bytes first: a later write would move the time
    FILETIME local, universal;
    if (!::DosDateTimeToFileTime(r->dx, r->cx, &local) || !::LocalFileTimeToFileTime(&local, &universal) ||
        !::SetFileTime(file, nullptr, nullptr, &universal))
        return FailWithLastError(r);
    Succeed(r);
}

// Make and change folder: DOS knows no "file not found" for them, a missing
// folder on the way is "path not found".
static void PathCall(DosRegisters* r, const void* oemPath, BOOL(WINAPI* call)(LPCSTR)) {
    char path[kPathSize];
    if (!ToAnsiPath(oemPath, path)) return Fail(r, kDosPathNotFound);
    if (!call(path)) {
        const WORD error = DosError(::GetLastError());
        return Fail(r, error == kDosFileNotFound ? kDosPathNotFound : error);
    }
    Succeed(r);
}

// A folder is made only where no link on the way would carry it elsewhere.
static BOOL WINAPI NewFolder(LPCSTR path) { return win32::MakeFolderWithoutLinks(path); }
static BOOL WINAPI EnterFolder(LPCSTR path) { return ::SetCurrentDirectoryA(path); }

void MakeDirectory(DosRegisters* r) { PathCall(r, r->ds_dx, NewFolder); }
void ChangeDirectory(DosRegisters* r) { PathCall(r, r->ds_dx, EnterFolder); }

void SelectDisk(DosRegisters* r) {
    const char drive[3] = {static_cast<char>('A' + (r->dx & 0xFF)), ':', '\0'};
    ::SetCurrentDirectoryA(drive);  // DOS does not report a missing drive here
    // AL: the number of drive letters in use (the highest present drive).
    const DWORD drives = ::GetLogicalDrives();
    BYTE count = 0;
    for (int bit = 0; bit < 26; ++bit)
        if (drives & (1u << bit)) count = static_cast<BYTE>(bit + 1);
    SetAl(r, count);
    Succeed(r);
}

static bool AttributesAllowed(DWORD attributes, BYTE allowed, BYTE required) {
    const DWORD dosBits = attributes & kAttrDosBits;
    if ((dosBits & kAttrSelective & ~static_cast<DWORD>(allowed)) != 0) return false;
    return (dosBits & required) == required;
}

// Nothing right behind a link is reported as there. Only the folder that
// holds the entry is looked at: the program asks about a path's folders from
// the outermost in, so a link further out has been met before, and the whole
// way is checked where anything is made or written. True (and the registers
// failed) when the find is refused.
static bool RefusedBehindLink(DosRegisters* r, const char* pattern) {
    if (!win32::HeldByLink(pattern)) return false;
    Fail(r, kDosPathNotFound);
    return true;
}

// FindFirstFileA up to the first entry that the masks let through; the
// search stays open for the caller, who closes it.
static HANDLE FindMatching(DosRegisters* r, const char* pattern, BYTE allowed, BYTE required,
                           WIN32_FIND_DATAA* found) {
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

static const char* ShortName(const WIN32_FIND_DATAA& found) {
    return found.cAlternateFileName[0] != '\0' ? found.cAlternateFileName : found.cFileName;
}

static void DosTimeOf(const FILETIME& universal, WORD* date, WORD* time) {
    FILETIME local;
    *date = 0;
    *time = 0;
    if (::FileTimeToLocalFileTime(&universal, &local)) ::FileTimeToDosDateTime(&local, date, time);
}

void FindFirst(DosRegisters* r) {
    char pattern[kPathSize];
    if (!ToAnsiPath(r->ds_dx, pattern)) return Fail(r, kDosPathNotFound);
    if (RefusedBehindLink(r, pattern)) return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindMatching(r, pattern, static_cast<BYTE>(r->cx), 0, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    ::FindClose(search);  // 4Fh (find next) is not offered

    BYTE* dta = CurrentDta();
    WORD date, time;
    DosTimeOf(found.ftLastWriteTime, &date, &time);
    dta[kDtaAttribute] = static_cast<BYTE>(found.dwFileAttributes & kAttrDosBits);
    Put16(dta + kDtaTime, time);
    Put16(dta + kDtaDate, date);
    Put32(dta + kDtaSize32, found.nFileSizeLow);
    PutOemName(dta + kDtaName, ShortName(found), kDtaNameSize);
    Succeed(r);
}

static void PutFileTime(BYTE* at, const FILETIME& time, bool dosTimes) {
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

// Exact-name finds. The program asks for every folder on a member's path
// and for the member itself whether it exists, by a find of the exact name.
// A directory search costs Wine four server requests (open, descriptor,
// directory cache, close); one attribute query of the name costs none and
// gives the same answer in these cases:
// - the name is missing (file or path not found): the search fails alike;
// - the entry is there, the masks let it through, and an earlier search of
//   the same name found it: the attributes, times and size come from the
//   query, as they stand now, and the long and short names from that search
//   (an entry keeps its names while it exists under the name asked for).
// Everything else (wildcards, a name never searched, an entry that the
// masks hold back, any other error) goes to the directory search, whose
// names are then kept for the next find of that name.
constexpr int kKnownNames = 64;  // one member's folders and a few more
struct KnownName {
    char pattern[kPathSize];  // ANSI, as asked; empty = free
    char longName[MAX_PATH];
    char shortName[14];
};
static KnownName knownNames[kKnownNames];
static int nextKnownName;  // the slot a new name takes, round the table

static bool IsExactName(const char* pattern) { return std::strpbrk(pattern, "*?") == nullptr; }

static KnownName* KnownNameOf(const char* pattern) {
    for (KnownName& known : knownNames)
        if (known.pattern[0] != '\0' && std::strcmp(known.pattern, pattern) == 0) return &known;
    return nullptr;
}

static void RememberNames(const char* pattern, const WIN32_FIND_DATAA& found) {
    if (!IsExactName(pattern)) return;
    KnownName* known = KnownNameOf(pattern);
    if (!known) {
        known = &knownNames[nextKnownName];
        nextKnownName = (nextKnownName + 1) % kKnownNames;
        std::strcpy(known->pattern, pattern);
    }
    std::strcpy(known->longName, found.cFileName);
    std::strcpy(known->shortName, found.cAlternateFileName);
}

enum class ExactAnswer { kFound, kMissing, kSearch };

// One attribute query in place of a directory search, where it answers
// the same (above); kMissing has failed the registers already.
static ExactAnswer ExactFind(DosRegisters* r, const char* pattern, BYTE allowed, BYTE required,
                             WIN32_FIND_DATAA* found) {
    if (!IsExactName(pattern)) return ExactAnswer::kSearch;
    WIN32_FILE_ATTRIBUTE_DATA now;
    if (!::GetFileAttributesExA(pattern, GetFileExInfoStandard, &now)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return ExactAnswer::kSearch;
        Fail(r, DosError(error));
        return ExactAnswer::kMissing;
    }
    win32::NoteAttributes(pattern, now.dwFileAttributes);
    const KnownName* known = KnownNameOf(pattern);
    if (!known || !AttributesAllowed(now.dwFileAttributes, allowed, required)) return ExactAnswer::kSearch;
    *found = WIN32_FIND_DATAA();
    found->dwFileAttributes = now.dwFileAttributes;
    found->ftCreationTime = now.ftCreationTime;
    found->ftLastAccessTime = now.ftLastAccessTime;
    found->ftLastWriteTime = now.ftLastWriteTime;
    found->nFileSizeHigh = now.nFileSizeHigh;
    found->nFileSizeLow = now.nFileSizeLow;
    std::strcpy(found->cFileName, known->longName);
    std::strcpy(found->cAlternateFileName, known->shortName);
    return ExactAnswer::kFound;
}

void LongFindFirst(DosRegisters* r) {
    if (!HasRoom(searches)) return Fail(r, kDosTooManyOpenFiles);

    char pattern[kPathSize];
    if (!ToAnsiPath(r->ds_dx, pattern)) return Fail(r, kDosPathNotFound);
    if (RefusedBehindLink(r, pattern)) return;
    const BYTE allowed = static_cast<BYTE>(r->cx), required = static_cast<BYTE>(r->cx >> 8);
    WIN32_FIND_DATAA found;
    HANDLE search = kAnsweredSearch;
    switch (ExactFind(r, pattern, allowed, required, &found)) {
        case ExactAnswer::kMissing:
            return;
        case ExactAnswer::kFound:
            break;
        case ExactAnswer::kSearch: {
            HANDLE system = FindMatching(r, pattern, allowed, required, &found);
            if (system == INVALID_HANDLE_VALUE) return;
            RememberNames(pattern, found);
            search = system;
            break;
        }
    }

    // The find-data record: attributes, three file times, size high and
    // low, 8 reserved bytes, the long name and the short name (empty when
    // the long name is a valid 8.3 name already).
    BYTE* record = static_cast<BYTE*>(r->es_di);
    std::memset(record, 0, kFindDataSize);
    const bool dosTimes = r->si == kFindTimesDos;
    Put32(record + kFindDataAttributes, found.dwFileAttributes);
    PutFileTime(record + kFindDataCreationTime, found.ftCreationTime, dosTimes);
    PutFileTime(record + kFindDataAccessTime, found.ftLastAccessTime, dosTimes);
    PutFileTime(record + kFindDataWriteTime, found.ftLastWriteTime, dosTimes);
    Put32(record + kFindDataSizeHigh, found.nFileSizeHigh);
    Put32(record + kFindDataSizeLow, found.nFileSizeLow);
    PutOemName(record + kFindDataLongName, found.cFileName, kFindDataLongNameSize);
    PutOemName(record + kFindDataShortName, found.cAlternateFileName, kFindDataShortNameSize);
    r->ax = Enter(&searches, reinterpret_cast<intptr_t>(search));
    Succeed(r);
}

void LongFindClose(DosRegisters* r) {
    HANDLE search = reinterpret_cast<HANDLE>(Lookup(searches, r->bx));
    if (!search) return Fail(r, kDosInvalidHandle);
    if (search != kAnsweredSearch) ::FindClose(search);
    Release(&searches, r->bx);
    Succeed(r);
}

// The volume information of a root, asked of the system once per root and
// kept for the run: the program asks about C:\ before every member, and
// under Wine each query is a round trip through the device manager. What a
// volume's file system is and what it supports does not change while the
// program runs; a failed query is not kept, so that a drive that comes
// later (a disk put in) is seen.
struct VolumeAnswer {
    char root[kPathSize];  // ANSI, as asked; empty = free
    char fileSystem[kPathSize];
    ::DWORD longestName;
    ::DWORD flags;
};
constexpr int kKeptVolumes = 4;
static VolumeAnswer keptVolumes[kKeptVolumes];
static int nextVolumeSlot;  // the slot a new root takes, round the table

static const VolumeAnswer* VolumeInformation(const char* root) {
    for (const VolumeAnswer& kept : keptVolumes)
        if (kept.root[0] != '\0' && std::strcmp(kept.root, root) == 0) return &kept;
    VolumeAnswer answer = {};
    if (!::GetVolumeInformationA(root, nullptr, 0, nullptr, &answer.longestName, &answer.flags,
                                 answer.fileSystem, sizeof answer.fileSystem))
        return nullptr;
    std::strcpy(answer.root, root);
    VolumeAnswer& slot = keptVolumes[nextVolumeSlot];
    nextVolumeSlot = (nextVolumeSlot + 1) % kKeptVolumes;
    slot = answer;
    return &slot;
}

void LongVolumeInfo(DosRegisters* r) {
    char root[kPathSize];
    if (!ToAnsiPath(r->ds_dx, root)) return Fail(r, kDosPathNotFound);
    const VolumeAnswer* volume = VolumeInformation(root);
    if (!volume) return FailWithLastError(r);
    if (r->es_di && r->cx > 0) PutOemName(static_cast<BYTE*>(r->es_di), volume->fileSystem, r->cx);
    // The long-name functions here work on every volume the system mounts.
    r->bx = static_cast<WORD>(volume->flags & kVolumeFlagsKept);
    if (!seam_internal::VolumeWithoutLongNames()) r->bx |= kFsLfnApis;
    r->cx = static_cast<WORD>(volume->longestName);
    r->dx = kDosMaxPath;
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
    if (form == kPathFormShort)
        length = ::GetShortPathNameA(full, result, kPathSize);
    else if (form == kPathFormLong)
        length = ::GetLongPathNameA(full, result, kPathSize);
    else if (form == kPathFormFull)
        length = static_cast<DWORD>(std::strlen(std::strcpy(result, full)));
    else
        return Fail(r, kDosInvalidFunction);
    if (length == 0) return FailWithLastError(r);
    if (length >= kFullPathResultSize) return Fail(r, kDosPathNotFound);
    ::CharToOemA(result, static_cast<char*>(r->es_di));
    Succeed(r);
}

}  // namespace dos

// What the write-behind buffer needs of this host: the file's own write
// (a full disk ends it short, without an error, as DOS reports it) and
// whether two handles may share a file.
bool write_behind::PlatformWrite(int slot, const BYTE* data, DWORD count, DWORD* written, WORD* error) {
    ::DWORD done = 0;
    if (!::WriteFile(reinterpret_cast<HANDLE>(fileSlots[slot]), data, count, &done, nullptr)) {
        const DWORD failure = ::GetLastError();
        if (failure != ERROR_DISK_FULL && failure != ERROR_HANDLE_DISK_FULL) {
            *error = DosError(failure);
            return false;
        }
    }
    if (done > 0) read_ahead::DropOthers(slot);
    *written = done;
    return true;
}

bool write_behind::MaySameFile(int slot, int other) {
    LONGLONG first, second;
    if (!IndexOf(slot, &first) || !IndexOf(other, &second)) return true;
    return first == second;
}

// What the read-ahead needs of this host: ReadFile at an offset (on a
// synchronous handle Wine makes it one pread; the handle's own pointer,
// which it moves, is not used while the read-ahead serves the handle) and
// the size for seeks from the end. A read at or past the end of the file
// fails with ERROR_HANDLE_EOF there: that is a read of nothing.
bool read_ahead::PlatformReadAt(int slot, int64_t offset, BYTE* into, DWORD count, DWORD* got, WORD* error) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    ::DWORD done = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(fileSlots[slot]), into, count, &done, &at)) {
        const DWORD failure = ::GetLastError();
        if (failure != ERROR_HANDLE_EOF) {
            *error = DosError(failure);
            return false;
        }
        done = 0;
    }
    *got = done;
    return true;
}

bool read_ahead::PlatformFileSize(int slot, int64_t* size, WORD* error) {
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(reinterpret_cast<HANDLE>(fileSlots[slot]), &length)) {
        *error = DosError(::GetLastError());
        return false;
    }
    *size = length.QuadPart;
    return true;
}

}  // namespace host
