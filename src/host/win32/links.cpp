// Links on the way to a file, as Win32 shows them: reparse points that stand
// for another name (symbolic links and junctions; Wine shows a Linux link to
// a folder as one). The DOS services that make or write entries refuse a
// path that passes one, so that a link planted in the target never carries
// a member elsewhere. The link is never removed either: Wine deletes what a
// link points to when asked to delete the link.
//
// Wine shows a Linux link to a file as that file, with no reparse point; an
// existing file is taken for a link when the system reaches it under a name
// other than its own folder's followed by its own. That costs two opens, and
// only for files that are there already. A link that points nowhere Wine
// shows as nothing at all: a file is therefore made only where the system
// agrees that nothing stands (CREATE_NEW), see dos.cpp.
//
// Subtle: other reparse points (cloud placeholders, deduplicated files) are
// ordinary files and folders that happen to be stored differently; only the
// tag, which the find record carries, tells them apart. Wine fills in no
// tag at all: an unknown tag (0) counts as a link.
#include "host/win32/win32.h"

namespace host {
namespace win32 {
namespace {

constexpr DWORD kNameSurrogateBit = 0x20000000;  // the tag bit of reparse points that name another entry
constexpr int kPathSize = MAX_PATH + 1;
constexpr int kFinalNameSize = 2 * MAX_PATH;  // "\\?\" and a long path, in UTF-16

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the components below the root begin: after "X:\", "\\server\share\"
// or a leading separator; 0 for a relative path.
int RootLength(const char* path) {
    if (path[0] != '\0' && path[1] == ':') return IsSeparator(path[2]) ? 3 : 2;
    if (IsSeparator(path[0]) && IsSeparator(path[1])) {
        int at = 2, separators = 0;
        while (path[at] != '\0' && separators < 2)
            if (IsSeparator(path[at++])) ++separators;
        return at;
    }
    return IsSeparator(path[0]) ? 1 : 0;
}

// The name under which the system reaches an entry in the end, with every
// link on the way resolved; false when it cannot say.
bool FinalName(const char* ansiPath, WCHAR* name) {
    // Looked up at each use (only files that are there already get here): a
    // function-local static would bring in the C++ runtime's guard.
    using FinalNameCall = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    const FinalNameCall finalName = reinterpret_cast<FinalNameCall>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleW")));
    if (!finalName) return false;  // before Windows Vista
    HANDLE entry = ::CreateFileA(ansiPath, FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return false;
    const DWORD length = finalName(entry, name, kFinalNameSize, 0);
    ::CloseHandle(entry);
    return length > 0 && length < static_cast<DWORD>(kFinalNameSize);
}

// Whether a reparse point is one that names another entry, a link; the
// other kinds are ordinary files and folders stored in their own way.
bool NamesAnother(const char* ansiPath, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    WIN32_FIND_DATAA found = {};  // Wine leaves the tag's field as it finds it
    HANDLE search = ::FindFirstFileA(ansiPath, &found);
    if (search == INVALID_HANDLE_VALUE) return true;  // one we cannot look into
    ::FindClose(search);
    return IsLinkRecord(found);
}

// Whether a file that shows no reparse point is reached elsewhere all the
// same: Wine shows a Linux link to a file as the file it points to, and only
// the final name tells. The file is where it stands when its final name is
// its folder's final name followed by its own name as the folder lists it.
bool ReachedElsewhere(const char* ansiPath) {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(ansiPath, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    WCHAR entry[kFinalNameSize], folder[kFinalNameSize];
    if (!FinalName(ansiPath, entry)) return false;
    char parent[kPathSize];
    int cut = -1;
    for (int i = 0; ansiPath[i] != '\0' && i < kPathSize - 1; ++i) {
        parent[i] = ansiPath[i];
        if (IsSeparator(ansiPath[i])) cut = i;
    }
    if (cut < 0) {
        parent[0] = '.';
        cut = 1;
    } else if (cut < RootLength(ansiPath)) {
        ++cut;  // the root keeps its separator
    }
    parent[cut] = '\0';
    if (!FinalName(parent, folder)) return false;
    WCHAR own[MAX_PATH + 1];
    if (::MultiByteToWideChar(CP_ACP, 0, found.cFileName, -1, own, MAX_PATH + 1) == 0) return false;
    int length = ::lstrlenW(folder);
    if (length > 0 && folder[length - 1] != L'\\' && length + 1 < kFinalNameSize) folder[length++] = L'\\';
    folder[length] = L'\0';
    if (length + ::lstrlenW(own) >= kFinalNameSize) return false;
    ::lstrcatW(folder, own);
    return ::lstrcmpiW(folder, entry) != 0;
}

}  // namespace

bool IsLinkRecord(const WIN32_FIND_DATAA& found) {
    const DWORD tag = found.dwReserved0;
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag == 0 || (tag & kNameSurrogateBit) != 0);
}

EntryKind EntryAt(const char* ansiPath) {
    const DWORD attributes = ::GetFileAttributesA(ansiPath);
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kNone;
    if (NamesAnother(ansiPath, attributes)) return EntryKind::kLink;
    if (!(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) && ReachedElsewhere(ansiPath))
        return EntryKind::kLink;
    return EntryKind::kEntry;
}

bool HeldByLink(const char* ansiPath) {
    char folder[kPathSize];
    int cut = -1;
    for (int i = 0; ansiPath[i] != '\0' && i < kPathSize - 1; ++i) {
        folder[i] = ansiPath[i];
        if (IsSeparator(ansiPath[i])) cut = i;
    }
    if (cut < RootLength(ansiPath) || cut <= 0) return false;  // the root or the current folder
    folder[cut] = '\0';
    const DWORD attributes = ::GetFileAttributesA(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && NamesAnother(folder, attributes);
}

// Each folder on the way is looked at: an attribute query is answered
// without a server round trip under Wine, where the one open that would
// give the folder's final name costs some fourteen.
bool PassesLink(const char* ansiPath) {
    char prefix[kPathSize];
    int length = 0;
    const int root = RootLength(ansiPath);
    for (int i = 0; ansiPath[i] != '\0' && i < kPathSize - 1; ++i) {
        if (i >= root && IsSeparator(ansiPath[i]) && length > root) {
            prefix[length] = '\0';
            const DWORD attributes = ::GetFileAttributesA(prefix);
            if (attributes != INVALID_FILE_ATTRIBUTES && NamesAnother(prefix, attributes)) return true;
        }
        prefix[length++] = ansiPath[i];
    }
    return false;
}

}  // namespace win32
}  // namespace host
