// The installer mode's folder on Windows: made under GetTempPathW and
// removed again without following a reparse point. Files carry no Unix modes
// here.
//
// Subtle points:
// - The folder's name has a random part and is made by CreateDirectoryW,
//   which fails when the name exists; another name is tried then. Its path
//   goes back in UTF-8, the program's one character set; one that does not
//   fit the program's buffer is not handed out.
// - The removal goes by the entries' find records: a reparse point (link,
//   junction, mount point) is removed as the entry it is, never entered.
//   Wine opens a Linux link as what it points to, and removing the link
//   there removes that instead (a file, an empty folder): an entry whose
//   open form lies in another folder than the one being emptied is
//   therefore left where it is, and so is one of which the system cannot
//   say where it lies.
#include "host/win32/win32.h"

namespace host {
namespace {

constexpr WCHAR kFolderPrefix[] = L"kelvorsfx-";
constexpr int kRandomDigits = 8;      // hexadecimal digits of the random part
constexpr int kAttempts = 16;         // names tried before giving up
constexpr int kTreePathSize = 32768;  // the longest path the "\\?\" form allows
constexpr WCHAR kLongPrefix[] = L"\\\\?\\";

DWORD randomState;

// Differs between runs and between the tries of one run; the folder's make
// is what makes the name ours, not that nobody could guess it.
DWORD NextRandom() {
    if (randomState == 0) {
        LARGE_INTEGER counter;
        ::QueryPerformanceCounter(&counter);
        randomState = counter.LowPart ^ (::GetCurrentProcessId() << 16) ^ ::GetTickCount();
    }
    randomState = randomState * 1664525u + 1013904223u;  // the common 32-bit linear congruence
    return randomState;
}

bool IsDots(const WCHAR* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

constexpr DWORD kFinalNameSize = 1024;

// Where the entry at `path` really is (with `flags` FILE_FLAG_OPEN_REPARSE_POINT
// the reparse point itself, else links followed); false when the system
// cannot say.
bool FinalName(const WCHAR* path, WCHAR* name, DWORD flags = 0) {
    HANDLE entry = ::CreateFileW(path, FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return false;
    const DWORD length = ::GetFinalPathNameByHandleW(entry, name, kFinalNameSize, FILE_NAME_NORMALIZED);
    ::CloseHandle(entry);
    return length > 0 && length < kFinalNameSize;
}

// Whether the file at `path` really lies in the folder whose final name is
// `folder`.
bool LiesIn(const WCHAR* path, const WCHAR* folder, DWORD flags = 0) {
    WCHAR name[kFinalNameSize];
    if (!FinalName(path, name, flags)) return false;
    WCHAR* last = nullptr;
    for (WCHAR* p = name; *p; ++p)
        if (*p == L'\\') last = p;
    if (!last) return false;
    *last = 0;
    return ::lstrcmpiW(name, folder) == 0;
}

// Everything inside the folder at path[0 .. length), which the buffer may
// extend; false when something stays.
bool ClearFolder(WCHAR* path, int length) {
    if (length + 2 + MAX_PATH >= kTreePathSize) return false;
    WCHAR folderName[kFinalNameSize];
    if (!FinalName(path, folderName)) return false;
    path[length] = L'\\';
    path[length + 1] = L'*';
    path[length + 2] = 0;
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW(path, &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool all = true;
    do {
        if (IsDots(entry.cFileName)) continue;
        lstrcpyW(path + length + 1, entry.cFileName);
        const int inner = lstrlenW(path);
        const DWORD attributes = entry.dwFileAttributes;
        const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (attributes & FILE_ATTRIBUTE_READONLY)
            ::SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
        bool removed;
        if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            removed = ClearFolder(path, inner);
            path[inner] = 0;
            removed = removed && ::RemoveDirectoryW(path);
        } else {
            // A file, or a link or junction: RemoveDirectoryW and DeleteFileW
            // take a reparse point away as itself. Only what the system names
            // as an entry of this folder goes: on Windows the reparse point
            // itself; under Wine a Linux link opens as what it points to,
            // which lies elsewhere and stays.
            const DWORD flags = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? FILE_FLAG_OPEN_REPARSE_POINT
                                                                            : 0;
            removed = LiesIn(path, folderName, flags) &&
                      (folder ? ::RemoveDirectoryW(path) : ::DeleteFileW(path));
        }
        all = all && removed;
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    path[length] = 0;
    return all;
}

}  // namespace

BOOL CreateFreshTempFolder(char* folder, int size) {
    WCHAR path[MAX_PATH + 1];
    const DWORD base = ::GetTempPathW(MAX_PATH + 1, path);  // ends in a backslash
    constexpr DWORD kNameLength = sizeof kFolderPrefix / sizeof(WCHAR) - 1 + kRandomDigits;
    if (base == 0 || base + kNameLength >= MAX_PATH) return FALSE;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        lstrcpyW(path + base, kFolderPrefix);
        DWORD random = NextRandom();
        WCHAR* digit = path + base + kNameLength;
        *digit = 0;
        for (int i = 0; i < kRandomDigits; ++i, random >>= 4) *--digit = L"0123456789abcdef"[random & 15];
        if (!::CreateDirectoryW(path, nullptr)) {
            if (::GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return FALSE;
        }
        if (win32::FromWideWhole(path, folder, size)) return TRUE;
        ::RemoveDirectoryW(path);
        return FALSE;
    }
    return FALSE;
}

BOOL RemoveFolderTree(const char* folder) {
    WCHAR* path = static_cast<WCHAR*>(::LocalAlloc(LMEM_FIXED, kTreePathSize * sizeof(WCHAR)));
    if (!path) return FALSE;
    lstrcpyW(path, kLongPrefix);
    constexpr int kPrefixLength = sizeof kLongPrefix / sizeof(WCHAR) - 1;
    bool removed = false;
    if (win32::ToWide(folder, path + kPrefixLength, kTreePathSize - kPrefixLength)) {
        const DWORD attributes = ::GetFileAttributesW(path);
        const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : 0;
        if (attributes == INVALID_FILE_ATTRIBUTES)
            removed = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;  // gone already
        else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            removed = false;  // put in its place by the command: left, whatever it points to
        else
            removed = ClearFolder(path, lstrlenW(path)) && ::RemoveDirectoryW(path);
    }
    ::LocalFree(path);
    return removed ? TRUE : FALSE;
}

BOOL KeepsFileModes() { return FALSE; }

void SetFileMode(const char*, WORD) {}

}  // namespace host
