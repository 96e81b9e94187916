// Making and opening entries below the target folder by handles: the path is
// walked one folder at a time, each folder opened relative to the handle of
// the one before (NtCreateFile with a root directory) and judged on its own
// handle, and the file is opened or created relative to the handle of its
// folder. So a folder or a file that another process swaps for a link after
// a look at its name changes nothing: what is written is what the handles
// reached, and each of them was seen to lie where its path says. Under Wine
// an open relative to a handle is an openat on the folder's descriptor.
//
// A handle is judged by the folder it came from: that folder is asked, by
// its own handle, for the entry of that name, which must be no link (a
// reparse point whose tag names another entry: a symbolic link, a junction,
// a mount point; Wine shows a Linux link to a folder and a mount point so,
// with no tag) and must have the file index of what the handle reached.
// Windows opens a link itself (FILE_OPEN_REPARSE_POINT), Wine follows it
// and shows what it reached; either way, whatever stood at the name when
// the open ran, the handle holds the entry that the folder holds under that
// name now. The system's name for a handle would not do: Wine makes it from
// the path, at the time it is asked. A folder that gives no file index (0)
// leaves the look at the entry's attributes alone.
//
// An existing file is never emptied before its handle has been judged: it
// is opened as it is and cut afterwards. A file that has other links (a
// hard link planted in the target reaches a file elsewhere) is not written
// into by an open that empties it: its entry is removed through a handle
// judged like the others and a new file made in its place; where it cannot
// be removed, the open fails ("access denied"), as a create that fails.
//
// The target folder itself (SetTargetFolder) is opened by its name, links
// followed: it and the folders on the way to it are the person's own. A path
// elsewhere is walked from its root or the current folder. Each handle is
// asked about one name only (Windows keeps the first name a folder handle
// was asked for), so every walk opens its start afresh.
#include <cstring>

#include "host/common/seam_state.h"
#include "host/path_separators.h"
#include "host/win32/win32.h"

#include <winternl.h>  // after <windows.h>, which win32.h brings in

namespace host {
namespace win32 {
namespace {

// What a folder handle needs: to be walked through, to be listed for one
// name, to be asked for its attributes and index.
constexpr int kPathSize = MAX_PATH + 1;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kFolderAccess = FILE_TRAVERSE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES |
                                      SYNCHRONIZE;
constexpr ULONG kFolderOptions = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT;
constexpr ULONG kFileOptions = FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT |
                               FILE_OPEN_REPARSE_POINT;
constexpr DWORD kNoError = 0;           // a status's Win32 error when it is none
constexpr DWORD kFinalNameSize = 1024;  // wide characters: a long form may outgrow the DOS path
constexpr DWORD kFinalNameForm = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
// One directory entry with its index, and room for a name of 255 characters.
union Listing {
    FILE_ID_BOTH_DIR_INFORMATION entry;
    BYTE room[sizeof(FILE_ID_BOTH_DIR_INFORMATION) + MAX_PATH * sizeof(WCHAR)];
};

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE folder, HANDLE event, PVOID routine, PVOID context,
                                               PIO_STATUS_BLOCK status, PVOID into, ULONG size,
                                               FILE_INFORMATION_CLASS what, BOOLEAN single,
                                               PUNICODE_STRING name, BOOLEAN restart);

void Text(UNICODE_STRING* text, const WCHAR* name) {
    text->Buffer = const_cast<WCHAR*>(name);
    text->Length = static_cast<USHORT>(::lstrlenW(name) * sizeof(WCHAR));
    text->MaximumLength = text->Length;
}

NTSTATUS OpenRelative(HANDLE root, const WCHAR* name, ACCESS_MASK access, ULONG attributes, ULONG share,
                      ULONG disposition, ULONG options, HANDLE* opened) {
    UNICODE_STRING text;
    Text(&text, name);
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK status;
    *opened = nullptr;
    return ::NtCreateFile(opened, access, &object, &status, nullptr, attributes, share, disposition, options,
                          nullptr, 0);
}

DWORD ErrorOf(NTSTATUS status) { return status >= 0 ? kNoError : ::RtlNtStatusToDosError(status); }

// Whether `entry`, opened as `name` relative to `folder`, is the entry that
// the folder holds under that name, and no link.
bool LiesIn(HANDLE entry, HANDLE folder, const WCHAR* name) {
    IO_STATUS_BLOCK status;
    FILE_INTERNAL_INFORMATION index;
    if (::NtQueryInformationFile(entry, &status, &index, sizeof index, FileInternalInformation) < 0)
        return false;
    Listing listing;
    UNICODE_STRING text;
    Text(&text, name);
    if (NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &status, &listing, sizeof listing,
                             FileIdBothDirectoryInformation, TRUE, &text, TRUE) < 0)
        return false;
    // A reparse point's tag stands in the field of the extended attributes' size.
    if (TagNamesAnother(listing.entry.FileAttributes, listing.entry.EaSize)) return false;
    const LONGLONG listed = listing.entry.FileId.QuadPart;
    return listed == 0 || listed == index.IndexNumber.QuadPart;
}

// Whether the file that `file` reached lies in another folder than `folder`,
// by the names the system gives the two handles; false when it cannot tell.
// Wine shows a Linux link to a file as that file in the folder's listing
// too, and only the names tell it: Wine makes them from the path just after
// the open, so a link swapped in and out again within one open is the one
// thing that slips past both judgements.
bool LiesElsewhere(HANDLE file, HANDLE folder) {
    WCHAR fileName[kFinalNameSize], folderName[kFinalNameSize];
    const DWORD fileLength = ::GetFinalPathNameByHandleW(file, fileName, kFinalNameSize, kFinalNameForm);
    DWORD folderLength = ::GetFinalPathNameByHandleW(folder, folderName, kFinalNameSize, kFinalNameForm);
    if (fileLength == 0 || fileLength >= kFinalNameSize || folderLength == 0 ||
        folderLength >= kFinalNameSize)
        return false;
    if (folderName[folderLength - 1] == L'\\')
        folderName[--folderLength] = L'\0';  // a root's name ends in one
    DWORD cut = fileLength;
    while (cut > 0 && fileName[cut - 1] != L'\\') --cut;
    if (cut == 0) return false;
    fileName[cut - 1] = L'\0';
    return ::lstrcmpiW(fileName, folderName) != 0;
}

// Where the components to walk begin: after "X:\", "X:", a leading
// separator or "\\server\share\"; 0 for a relative path.
int RootLength(const char* path) {
    if (path[0] != '\0' && path[1] == ':') return IsSeparator(path[2]) ? 3 : 2;
    if (!IsSeparator(path[0])) return 0;
    if (!IsSeparator(path[1])) return 1;
    int separators = 0, i = 2;
    for (; path[i] != '\0' && separators < 2; ++i)
        if (IsSeparator(path[i])) ++separators;
    return i;
}

// Opens the folder a walk of `path` starts from, by its name, links
// followed: the target folder for a path below it, else the root or the
// current folder. Where in the path the components to walk begin in *walk.
HANDLE OpenStart(const char* path, const char** walk) {
    const char* rest;
    const int length = StandingOfPath(path, &rest) == Standing::kBelow ? static_cast<int>(rest - path)
                                                                       : RootLength(path);
    char start[kPathSize];
    std::memcpy(start, path, length);
    start[length] = '\0';
    if (length == 0 || (length == 2 && start[1] == ':'))
        std::strcpy(start + length, ".");  // a current folder
    *walk = path + length;
    return ::CreateFileW(WidePath(start).text, kFolderAccess, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The folders that walks reached, kept for the run's later members in them
// (a walk costs each folder an open, a listing and a close, and under Wine
// each is a round trip; a run may take its members from many folders in
// turn): a path in a held folder is opened relative to its handle without a
// walk. What a held handle reaches is the folder that was judged at its
// walk, wherever it is now, so nothing is ever written through a link that
// was swapped in since (the look by name refuses such a path in any case).
// A folder that was moved keeps taking members: only who may write where it
// now lies can have moved it there, so it gives nobody a place to write
// that they did not have. A held folder that has gone (removed, or the
// create through it fails for any other reason) is let go and the path
// walked afresh, so a create answers as the folder stands at that moment.
// Handles are let go when the run ends (SetTargetFolder), a slot's oldest
// when all are taken.
constexpr int kHeldFolders = 64;  // folders a run takes members from in turn, with room to spare
struct HeldFolder {
    char path[kPathSize];  // as the services got it (UTF-8), up to the last separator
    HANDLE handle;         // nullptr: a free slot
};
HeldFolder held[kHeldFolders];

void Let(HeldFolder* folder) {
    if (folder->handle) ::CloseHandle(folder->handle);
    folder->handle = nullptr;
}

HeldFolder* HolderOf(HANDLE handle) {
    for (HeldFolder& folder : held)
        if (folder.handle == handle) return &folder;
    return nullptr;
}

// Keeps `handle` for the folder `path` names up to `length`, in the
// next slot round the table.
int nextHeld;
void Hold(const char* path, int length, HANDLE handle) {
    HeldFolder* slot = &held[nextHeld];
    nextHeld = (nextHeld + 1) % kHeldFolders;
    Let(slot);
    std::memcpy(slot->path, path, length);
    slot->path[length] = '\0';
    slot->handle = handle;
}

// The name of the path's last component (a closing separator left off), in
// wide characters.
void LastName(const char* path, int folderLength, WCHAR* name) {
    const char* last = path + folderLength + 1;
    int end = 0;
    while (last[end] != '\0' && !IsSeparator(last[end])) ++end;
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, last, end, name, kPathSize - 1);
    name[length] = L'\0';
}

// Walks to the folder that holds the path's last component; that
// component's name (wide) in `name`. A link or a missing folder on the way
// is "path not found". The handle is held here (HeldFolder): the caller
// does not close it. *wasHeld: it was held before, no walk reached it now.
HANDLE OpenHoldingFolder(const char* path, WCHAR* name, DWORD* error, bool* wasHeld) {
    int folderLength = -1;
    for (int i = 0; path[i] != '\0'; ++i)
        if (IsSeparator(path[i]) && path[i + 1] != '\0') folderLength = i;
    for (const HeldFolder& folder : held) {
        if (folder.handle && folderLength >= 0 && std::strncmp(folder.path, path, folderLength) == 0 &&
            folder.path[folderLength] == '\0') {
            LastName(path, folderLength, name);
            *wasHeld = true;
            return folder.handle;
        }
    }
    *wasHeld = false;
    const char* p;
    HANDLE folder = OpenStart(path, &p);
    if (folder == INVALID_HANDLE_VALUE) {
        *error = ERROR_PATH_NOT_FOUND;
        return folder;
    }
    for (;;) {
        while (IsSeparator(*p)) ++p;
        const char* end = p;
        while (*end != '\0' && !IsSeparator(*end)) ++end;
        const char* next = end;
        while (IsSeparator(*next)) ++next;
        const int length = ::MultiByteToWideChar(CP_UTF8, 0, p, static_cast<int>(end - p), name,
                                                 kPathSize - 1);
        name[length] = L'\0';
        if (*next == '\0' && length > 0) {  // the last component: the caller's
            if (folderLength >= 0) Hold(path, folderLength, folder);
            return folder;
        }
        HANDLE inner = INVALID_HANDLE_VALUE;
        NTSTATUS status = -1;
        if (length > 0)
            status = OpenRelative(folder, name, kFolderAccess, 0, kShareAll, FILE_OPEN, kFolderOptions,
                                  &inner);
        const bool reached = status >= 0 && LiesIn(inner, folder, name);
        ::CloseHandle(folder);
        if (!reached) {
            if (status >= 0) ::CloseHandle(inner);
            const DWORD failure = ErrorOf(status);
            *error = failure == kNoError || failure == ERROR_FILE_NOT_FOUND || failure == ERROR_DIRECTORY
                         ? ERROR_PATH_NOT_FOUND
                         : failure;
            return INVALID_HANDLE_VALUE;
        }
        folder = inner;
        p = next;
    }
}

// LiesIn for an entry of a folder that may be a held one, listed through a
// handle of its own: Windows keeps the first name that a folder handle was
// listed for, and a held handle serves many names.
bool EntryLiesIn(HANDLE entry, HANDLE folder, const WCHAR* name) {
    HANDLE listing;
    if (OpenRelative(folder, L"", kFolderAccess, 0, kShareAll, FILE_OPEN, kFolderOptions, &listing) < 0)
        return false;
    const bool inside = LiesIn(entry, listing, name);
    ::CloseHandle(listing);
    return inside;
}

// Closes a folder that OpenHoldingFolder handed out, unless it is held.
void Done(HANDLE folder) {
    if (!HolderOf(folder)) ::CloseHandle(folder);
}

// After a failure through a folder that was held before this call: the
// folder is let go, and true when the failure may be the folder's having
// gone, so that the caller walks the path afresh (an existing name is the
// entry's own answer).
bool LetGoAfterFailure(HANDLE folder, bool wasHeld, DWORD error) {
    HeldFolder* holder = HolderOf(folder);
    if (!wasHeld || !holder || error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    Let(holder);
    return true;
}

// Removes the entry `name` of `folder` through a handle that is judged as
// every other: what a link leads to is never removed.
bool RemoveEntry(HANDLE folder, const WCHAR* name) {
    HANDLE entry;
    if (OpenRelative(folder, name, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, 0, kShareAll, FILE_OPEN,
                     kFileOptions, &entry) < 0)
        return false;
    FILE_DISPOSITION_INFORMATION disposition;
    disposition.DoDeleteFile = TRUE;
    IO_STATUS_BLOCK status;
    const bool removed = EntryLiesIn(entry, folder, name) &&
                         ::NtSetInformationFile(entry, &status, &disposition, sizeof disposition,
                                                FileDispositionInformation) >= 0;
    ::CloseHandle(entry);
    return removed;
}

bool HasOtherLinks(HANDLE file) {
    FILE_STANDARD_INFORMATION standard;
    IO_STATUS_BLOCK status;
    return ::NtQueryInformationFile(file, &status, &standard, sizeof standard, FileStandardInformation) >=
               0 &&
           standard.NumberOfLinks > 1;
}

// The file `name` in `folder`, as CreateFileW would open it with these
// arguments; the last error says whether it existed (ERROR_ALREADY_EXISTS),
// as CreateFileW's does.
HANDLE OpenFileIn(HANDLE folder, const WCHAR* name, DWORD access, DWORD share, DWORD disposition,
                  DWORD attributes, DWORD* error) {
    const ACCESS_MASK fileAccess = access | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    const bool replaces = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    bool mayCreate = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS || disposition == CREATE_NEW;
    // Two rounds: a file with other links is removed in the first and made
    // anew in the second.
    for (int round = 0; round < 2; ++round) {
        HANDLE file;
        if (mayCreate) {
            const NTSTATUS made = OpenRelative(folder, name, fileAccess, attributes, share, FILE_CREATE,
                                               kFileOptions, &file);
            if (made >= 0) {
                ::SetLastError(round > 0 ? ERROR_ALREADY_EXISTS : NO_ERROR);  // a replaced file existed
                return file;
            }
            *error = ErrorOf(made);
            if (*error != ERROR_ALREADY_EXISTS && *error != ERROR_FILE_EXISTS) return INVALID_HANDLE_VALUE;
            if (disposition == CREATE_NEW || round > 0) {
                *error = round > 0 ? ERROR_ACCESS_DENIED : ERROR_FILE_EXISTS;
                return INVALID_HANDLE_VALUE;
            }
        }
        const NTSTATUS opened = OpenRelative(folder, name, fileAccess, 0, share, FILE_OPEN, kFileOptions,
                                             &file);
        if (opened < 0) {
            *error = ErrorOf(opened);
            // Something that the create met and the open cannot see: Wine
            // shows a link that points nowhere so. Refused as a link.
            if (mayCreate && (*error == ERROR_FILE_NOT_FOUND || *error == ERROR_PATH_NOT_FOUND))
                *error = ERROR_ACCESS_DENIED;
            return INVALID_HANDLE_VALUE;
        }
        if (!EntryLiesIn(file, folder, name) || LiesElsewhere(file, folder)) {
            ::CloseHandle(file);
            *error = ERROR_ACCESS_DENIED;
            return INVALID_HANDLE_VALUE;
        }
        if (replaces && HasOtherLinks(file)) {
            ::CloseHandle(file);
            if (!RemoveEntry(folder, name)) {
                *error = ERROR_ACCESS_DENIED;
                return INVALID_HANDLE_VALUE;
            }
            mayCreate = true;
            continue;
        }
        if (replaces && !::SetEndOfFile(file)) {  // a new handle stands at the start
            *error = ::GetLastError();
            ::CloseHandle(file);
            return INVALID_HANDLE_VALUE;
        }
        ::SetLastError(ERROR_ALREADY_EXISTS);
        return file;
    }
    *error = ERROR_ACCESS_DENIED;
    return INVALID_HANDLE_VALUE;
}

}  // namespace

void DropHeldFolder() {
    for (HeldFolder& folder : held) Let(&folder);
}

HANDLE OpenForWriting(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes,
                      DWORD* error) {
    const bool passesLink = PassesLink(path);  // the cheap look by name first
    ForgetCheckedFolders();
    if (passesLink) {
        *error = ERROR_PATH_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    seam_internal::BetweenLookAndOpen();
    WCHAR name[kPathSize];
    for (;;) {
        bool wasHeld;
        HANDLE folder = OpenHoldingFolder(path, name, error, &wasHeld);
        if (folder == INVALID_HANDLE_VALUE) return folder;
        HANDLE file = OpenFileIn(folder, name, access, share, disposition, attributes, error);
        const DWORD lastError = ::GetLastError();
        if (file == INVALID_HANDLE_VALUE && LetGoAfterFailure(folder, wasHeld, *error)) continue;
        Done(folder);
        ::SetLastError(lastError);
        return file;
    }
}

BOOL MakeFolderWithoutLinks(const char* path) {
    const bool passesLink = PassesLink(path);
    ForgetCheckedFolders();
    if (passesLink) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const char* rest;
    if (StandingOfPath(path, &rest) == Standing::kAtOrAbove)
        return ::CreateDirectoryW(WidePath(path).text, nullptr);
    WCHAR name[kPathSize];
    for (;;) {
        DWORD error = kNoError;
        bool wasHeld;
        HANDLE folder = OpenHoldingFolder(path, name, &error, &wasHeld);
        if (folder == INVALID_HANDLE_VALUE) {
            ::SetLastError(error);
            return FALSE;
        }
        HANDLE made;
        const NTSTATUS status = OpenRelative(folder, name, FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                             FILE_ATTRIBUTE_NORMAL, kShareAll, FILE_CREATE, kFolderOptions,
                                             &made);
        if (status < 0 && LetGoAfterFailure(folder, wasHeld, ErrorOf(status))) continue;
        Done(folder);
        if (status < 0) {
            ::SetLastError(ErrorOf(status));
            return FALSE;
        }
        ::CloseHandle(made);
        return TRUE;
    }
}

}  // namespace win32
}  // namespace host
