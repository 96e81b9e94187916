// The DOS file primitives on Win32 file calls (file_primitives.h), and the
// one DOS service that stays with the host (0Eh, select disk). The services
// themselves, their handle table, held writes, read-ahead and error choices,
// are written once in dos_files.cpp.
//
// Relies on: the W functions of the file system. The platform's form of a
// path is the program's own UTF-8 (the DOS names arrive in it, the OEM set
// being UTF-8 inside): each call converts it to UTF-16 (WidePath), and names
// handed back come from UTF-16 in UTF-8, cut in bytes at a character
// boundary. A DOS path that is not well-formed UTF-8 has no platform form
// and never reaches Windows.
//
// Subtle points:
// - Win32 error codes below 90 are the DOS codes by design and pass through;
//   the few larger ones that these calls meet are mapped to the code DOS
//   gives in their place (an existing folder is "access denied", as on DOS).
// - A write that meets a full disk is not a failure on DOS: it returns with
//   fewer bytes written.
// - Dates are DOS's local time. A date that the system cannot represent
//   (day 0, month 13) or a re-dating it refuses leaves the file's time as it
//   is: the callers do not ask.
// - Nothing is made or written through a link below the target folder
//   (links.cpp, handle_walk.cpp): a link where a
//   folder of the path goes is "path not found", one in the file's own place
//   is refused ("access denied"), and the finds report nothing behind one.
//   Reading follows links as any reader does.
#include <cstring>

#include "host/common/dos_services.h"
#include "host/charset.h"
#include "host/common/file_primitives.h"
#include "host/common/seam_state.h"
#include "host/little_endian.h"
#include "host/win32/win32.h"

#include <winternl.h>  // after <windows.h>, which win32.h brings in

namespace host {

namespace {

using files::Disposition;
using files::PlatformFile;

constexpr WORD kDosLastPassThrough = 89;  // Win32 codes up to here are DOS codes

constexpr DWORD kCreatableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// 71A0h answers.
constexpr DWORD kVolumeFlagsKept = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES |
                                   FILE_UNICODE_ON_DISK | FILE_VOLUME_IS_COMPRESSED;

constexpr int kPathSize = MAX_PATH + 1;  // a converted path with its terminator

HANDLE Real(PlatformFile file) { return reinterpret_cast<HANDLE>(file); }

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

// Through the failure's Win32 code.
bool Failed(WORD* error) {
    *error = DosError(::GetLastError());
    return false;
}

// The DOS path as the platform's form holds it: the same UTF-8, when it is
// well-formed and fits.
bool ToHostPath(const void* dosPath, char* hostPath) {
    const char* text = static_cast<const char*>(dosPath);
    if (!text) return false;
    const size_t length = std::strlen(text);
    if (length >= static_cast<size_t>(kPathSize) || !IsUtf8(text, length)) return false;
    std::memcpy(hostPath, text, length + 1);
    return true;
}

// Copies a name into `size` bytes of a DOS record, cut at a character
// boundary, the rest of the field zero; `at` may be where the name is.
void PutName(BYTE* at, const char* name, int size) {
    const size_t kept = Utf8CutLength(name, static_cast<size_t>(size - 1));
    std::memmove(at, name, kept);
    for (size_t i = kept; i < static_cast<size_t>(size); ++i) at[i] = 0;
}

// The system's wide find data in the record's layout (Win32's find data of
// the A functions), the names in UTF-8.
void ToRecord(const WIN32_FIND_DATAW& wide, WIN32_FIND_DATAA* record) {
    record->dwFileAttributes = wide.dwFileAttributes;
    record->ftCreationTime = wide.ftCreationTime;
    record->ftLastAccessTime = wide.ftLastAccessTime;
    record->ftLastWriteTime = wide.ftLastWriteTime;
    record->nFileSizeHigh = wide.nFileSizeHigh;
    record->nFileSizeLow = wide.nFileSizeLow;
    record->dwReserved0 = wide.dwReserved0;
    record->dwReserved1 = wide.dwReserved1;
    win32::FromWide(wide.cFileName, -1, record->cFileName, sizeof record->cFileName);
    win32::FromWide(wide.cAlternateFileName, -1, record->cAlternateFileName,
                    sizeof record->cAlternateFileName);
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

// The disposition as CreateFile names it.
DWORD CreationDisposition(Disposition disposition) {
    switch (disposition) {
        case Disposition::kOpenExisting:
            return OPEN_EXISTING;
        case Disposition::kTruncateExisting:
            return TRUNCATE_EXISTING;
        case Disposition::kCreateNew:
            return CREATE_NEW;
        case Disposition::kOpenAlways:
            return OPEN_ALWAYS;
        default:
            return CREATE_ALWAYS;
    }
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

// FindFirstFileW up to the first entry that the masks let through; the
// search stays open for the caller, who closes it.
files::FindResult FindMatching(const char* pattern, BYTE allowed, BYTE required, WIN32_FIND_DATAA* found,
                               HANDLE* search, WORD* error) {
    WIN32_FIND_DATAW wide;
    *search = ::FindFirstFileW(win32::WidePath(pattern).text, &wide);
    if (*search == INVALID_HANDLE_VALUE) {
        *error = DosError(::GetLastError());
        return files::FindResult::kFailed;
    }
    while (!files::AttributesPass(wide.dwFileAttributes, allowed, required)) {
        if (!::FindNextFileW(*search, &wide)) {
            ::FindClose(*search);
            return files::FindResult::kHeldBack;
        }
    }
    ToRecord(wide, found);
    return files::FindResult::kFound;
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
    char pattern[kPathSize];  // as asked; empty = free
    char longName[MAX_PATH];
    char shortName[14];
};
KnownName knownNames[kKnownNames];
int nextKnownName;  // the slot a new name takes, round the table

bool IsExactName(const char* pattern) { return std::strpbrk(pattern, "*?") == nullptr; }

KnownName* KnownNameOf(const char* pattern) {
    for (KnownName& known : knownNames)
        if (known.pattern[0] != '\0' && std::strcmp(known.pattern, pattern) == 0) return &known;
    return nullptr;
}

void RememberNames(const char* pattern, const WIN32_FIND_DATAA& found) {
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
// the same (above); kMissing with the DOS error.
// A bare drive ("C:") is asked for before every member (the outermost
// prefix of its path): the query finds the drive's current folder, the
// search nothing, and only the search answers, so it goes there at once.
bool IsBareDrive(const char* pattern) {
    return pattern[0] != '\0' && pattern[1] == ':' && pattern[2] == '\0';
}

ExactAnswer ExactFind(const char* pattern, BYTE allowed, BYTE required, WIN32_FIND_DATAA* found,
                      WORD* missing) {
    if (!IsExactName(pattern) || IsBareDrive(pattern)) return ExactAnswer::kSearch;
    WIN32_FILE_ATTRIBUTE_DATA now;
    if (!::GetFileAttributesExW(win32::WidePath(pattern).text, GetFileExInfoStandard, &now)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return ExactAnswer::kSearch;
        *missing = DosError(error);
        return ExactAnswer::kMissing;
    }
    win32::NoteAttributes(pattern, now.dwFileAttributes);
    const KnownName* known = KnownNameOf(pattern);
    if (!known || !files::AttributesPass(now.dwFileAttributes, allowed, required))
        return ExactAnswer::kSearch;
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

// The volume information of a root, asked of the system once per root and
// kept for the run: the program asks about C:\ before every member, and
// under Wine each query is a round trip through the device manager. What a
// volume's file system is and what it supports does not change while the
// program runs; a failed query is not kept, so that a drive that comes
// later (a disk put in) is seen.
struct VolumeAnswer {
    char root[kPathSize];  // as asked; empty = free
    files::VolumeFacts facts;
};
constexpr int kKeptVolumes = 4;
VolumeAnswer keptVolumes[kKeptVolumes];
int nextVolumeSlot;  // the slot a new root takes, round the table

const files::VolumeFacts* VolumeInformation(const char* root) {
    for (const VolumeAnswer& kept : keptVolumes)
        if (kept.root[0] != '\0' && std::strcmp(kept.root, root) == 0) return &kept.facts;
    VolumeAnswer answer = {};
    ::DWORD longestName, flags;
    WCHAR fileSystem[files::kHostNameSize];
    if (!::GetVolumeInformationW(win32::WidePath(root).text, nullptr, 0, nullptr, &longestName, &flags,
                                 fileSystem, files::kHostNameSize))
        return nullptr;
    win32::FromWide(fileSystem, -1, answer.facts.fileSystem, sizeof answer.facts.fileSystem);
    std::strcpy(answer.root, root);
    answer.facts.flags = flags & kVolumeFlagsKept;
    answer.facts.longestName = longestName;
    VolumeAnswer& slot = keptVolumes[nextVolumeSlot];
    nextVolumeSlot = (nextVolumeSlot + 1) % kKeptVolumes;
    slot = answer;
    return &slot.facts;
}

}  // namespace

namespace dos {

void SelectDisk(DosRegisters* r) {
    const WCHAR drive[3] = {static_cast<WCHAR>(L'A' + (r->dx & 0xFF)), L':', L'\0'};
    ::SetCurrentDirectoryW(drive);  // DOS does not report a missing drive here
    // AL: the number of drive letters in use (the highest present drive).
    const DWORD drives = ::GetLogicalDrives();
    BYTE count = 0;
    for (int bit = 0; bit < 26; ++bit)
        if (drives & (1u << bit)) count = static_cast<BYTE>(bit + 1);
    SetAl(r, count);
    Succeed(r);
}

}  // namespace dos

// --- the primitives -----------------------------------------------------

bool files::PathFromDos(const void* dosPath, char* hostPath) { return ToHostPath(dosPath, hostPath); }

void files::NameToDos(const char* hostName, BYTE* at, int size) { PutName(at, hostName, size); }

bool files::Open(const char* hostPath, WORD access, WORD sharing, Disposition disposition, BYTE attributes,
                 PlatformFile* file, bool* created, WORD* error) {
    const DWORD desired = DesiredAccess(access);
    const DWORD share = ShareMode(sharing);
    const DWORD how = CreationDisposition(disposition);
    const DWORD made = CreationAttributes(attributes);
    HANDLE opened;
    *error = 0;
    if (desired & GENERIC_WRITE || how != OPEN_EXISTING)
        opened = CreateNotThroughLinks(hostPath, desired, share, how, made, error);
    else
        opened = ::CreateFileW(win32::WidePath(hostPath).text, desired, share, nullptr, how, made, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        if (*error == 0) *error = DosError(::GetLastError());
        return false;
    }
    // OPEN_ALWAYS and CREATE_ALWAYS tell through the last error whether the
    // file was there.
    *created = how == CREATE_NEW || (MayCreate(disposition) && ::GetLastError() != ERROR_ALREADY_EXISTS);
    *file = reinterpret_cast<PlatformFile>(opened);
    return true;
}

bool files::Close(PlatformFile file, WORD* error) {
    const bool closed = ::CloseHandle(Real(file)) != 0;
    if (seam_internal::CloseShouldFail()) {
        *error = kDosWriteFault;
        return false;
    }
    return closed || Failed(error);
}

bool files::ReadHere(PlatformFile file, BYTE* into, WORD count, WORD* got, WORD* error) {
    ::DWORD done = 0;
    if (!::ReadFile(Real(file), into, count, &done, nullptr)) return Failed(error);
    *got = static_cast<WORD>(done);
    return true;
}

bool files::WriteHere(PlatformFile file, const BYTE* data, DWORD count, DWORD* written, WORD* error) {
    ::DWORD done = 0;
    if (!::WriteFile(Real(file), data, count, &done, nullptr)) {
        const DWORD failure = ::GetLastError();
        if (failure != ERROR_DISK_FULL && failure != ERROR_HANDLE_DISK_FULL) {
            *error = DosError(failure);
            return false;
        }
    }
    *written = done;
    return true;
}

bool files::CutHere(PlatformFile file, WORD* error) { return ::SetEndOfFile(Real(file)) || Failed(error); }

bool files::SeekTo(PlatformFile file, BYTE origin, int64_t distance, int64_t* position, WORD* error) {
    static const DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};  // by DOS's origin
    LONG high = static_cast<LONG>(distance >> 32);
    ::SetLastError(NO_ERROR);
    const DWORD low = ::SetFilePointer(Real(file), static_cast<LONG>(distance), &high, kMethods[origin]);
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) return Failed(error);
    *position = static_cast<int64_t>((static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low);
    return true;
}

// ReadFile at an offset: on a synchronous handle Wine makes it one pread;
// the handle's own pointer, which it moves, is not used while the read-ahead
// serves the handle. A read at or past the end of the file fails with
// ERROR_HANDLE_EOF there: that is a read of nothing.
bool files::ReadAt(PlatformFile file, int64_t offset, BYTE* into, DWORD count, DWORD* got, WORD* error) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    ::DWORD done = 0;
    if (!::ReadFile(Real(file), into, count, &done, &at)) {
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

bool files::SizeOf(PlatformFile file, int64_t* size, WORD* error) {
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(Real(file), &length)) return Failed(error);
    *size = length.QuadPart;
    return true;
}

void files::SetWriteTime(PlatformFile file, WORD date, WORD time) {
    FILETIME local, universal;
    if (::DosDateTimeToFileTime(date, time, &local) && ::LocalFileTimeToFileTime(&local, &universal))
        ::SetFileTime(Real(file), nullptr, nullptr, &universal);
}

// The file's index on its volume. FileInternalInformation is answered from
// the open file itself; the volume's serial number, which would make the
// index unique, costs a volume query (under Wine a round of requests), and
// an index shared across volumes only writes held bytes out early.
bool files::IdentityOf(PlatformFile file, Identity* identity) {
    IO_STATUS_BLOCK status;
    FILE_INTERNAL_INFORMATION information;
    if (::NtQueryInformationFile(Real(file), &status, &information, sizeof information,
                                 FileInternalInformation) != 0)
        return false;
    *identity = Identity{0, static_cast<uint64_t>(information.IndexNumber.QuadPart)};
    return true;
}

// A folder is made only where no link on the way would carry it elsewhere
// (handle_walk.cpp).
bool files::MakeFolder(const char* hostPath, WORD* error) {
    return win32::MakeFolderWithoutLinks(hostPath) || Failed(error);
}

bool files::ChangeFolder(const char* hostPath, WORD* error) {
    return ::SetCurrentDirectoryW(win32::WidePath(hostPath).text) || Failed(error);
}

// Nothing right behind a link is reported as there. Only the folder that
// holds the entry is looked at: the program asks about a path's folders from
// the outermost in, so a link further out has been met before, and the whole
// way is checked where anything is made or written.
// The find-data record of 714Eh has the layout of Win32's find data of the A
// functions; the wide one is put into it (ToRecord).
static_assert(sizeof(WIN32_FIND_DATAA) == files::kFindRecordRoom, "the record is the system's find data");

files::FindResult files::FindFirst(const char* hostPath, BYTE allowed, BYTE required, BYTE* record,
                                   PlatformSearch* search, WORD* error) {
    *search = 0;
    if (win32::HeldByLink(hostPath)) {
        *error = kDosPathNotFound;
        return FindResult::kFailed;
    }
    WIN32_FIND_DATAA* data = reinterpret_cast<WIN32_FIND_DATAA*>(record);
    switch (ExactFind(hostPath, allowed, required, data, error)) {
        case ExactAnswer::kMissing:
            return FindResult::kFailed;
        case ExactAnswer::kFound:
            break;
        case ExactAnswer::kSearch: {
            HANDLE system;
            const FindResult result = FindMatching(hostPath, allowed, required, data, &system, error);
            if (result != FindResult::kFound) return result;
            RememberNames(hostPath, *data);
            *search = reinterpret_cast<PlatformSearch>(system);
            data->dwReserved0 = 0;  // the record's reserved bytes stay 0 (the system puts a reparse tag here)
            data->dwReserved1 = 0;
            break;
        }
    }
    return FindResult::kFound;
}

void files::EndSearch(PlatformSearch search) {
    if (search != 0) ::FindClose(reinterpret_cast<HANDLE>(search));
}

void files::DosTimeOf(const BYTE* fileTime, WORD* date, WORD* time) {
    FILETIME universal, local;
    std::memcpy(&universal, fileTime, sizeof universal);
    *date = 0;
    *time = 0;
    if (::FileTimeToLocalFileTime(&universal, &local)) ::FileTimeToDosDateTime(&local, date, time);
}

// The form is that of the full path, as DOS gives it for relative names.
bool files::FullPath(const void* dosPath, BYTE form, char* oemResult, WORD* error) {
    char source[kPathSize];
    if (!ToHostPath(dosPath, source)) {
        *error = kDosPathNotFound;
        return false;
    }
    WCHAR full[kPathSize];
    DWORD length = ::GetFullPathNameW(win32::WidePath(source).text, kPathSize, full, nullptr);
    if (length == 0) return Failed(error);
    if (length >= static_cast<DWORD>(kPathSize)) {
        *error = kDosPathNotFound;
        return false;
    }
    WCHAR result[kPathSize];
    if (form == kPathFormShort)
        length = ::GetShortPathNameW(full, result, kPathSize);
    else if (form == kPathFormLong)
        length = ::GetLongPathNameW(full, result, kPathSize);
    else
        length = static_cast<DWORD>(::lstrlenW(::lstrcpyW(result, full)));
    if (length == 0) return Failed(error);
    // A result that does not fit whole in UTF-8 is no path to hand back.
    if (length >= static_cast<DWORD>(kPathSize) || !win32::FromWideWhole(result, oemResult, kPathSize)) {
        *error = kDosPathNotFound;
        return false;
    }
    return true;
}

const files::VolumeFacts* files::VolumeInfo(const char* hostRoot, WORD* error) {
    const VolumeFacts* volume = VolumeInformation(hostRoot);
    if (!volume) Failed(error);
    return volume;
}

}  // namespace host
