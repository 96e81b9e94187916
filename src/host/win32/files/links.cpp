// Links on the way to a file, as Win32 shows them: reparse points that stand
// for another name (symbolic links and junctions; Wine shows a Linux link to
// a folder as one). The DOS services that make or write entries refuse a
// path that passes one, so that a link planted in the target never carries
// a member elsewhere. The link is never removed either: Wine deletes what a
// link points to when asked to delete the link.
//
// Wine shows a Linux link to a file as that file, with no reparse point, so
// such a link is not seen there (on Windows a link to a file is a reparse
// point like any other). A link that points nowhere Wine shows as nothing at
// all: a file is therefore made only where the system agrees that nothing
// stands (CREATE_NEW), see dos.cpp.
//
// Subtle points:
// - Other reparse points (cloud placeholders, deduplicated files) are
//   ordinary files and folders that happen to be stored differently; only
//   the tag, which the find record carries, tells them apart. Wine fills in
//   no tag at all: an unknown tag (0) counts as a link.
// - The program asks about every folder of a member's path, outermost
//   first, and then makes the member; each find looks at its folder for a
//   link, and the make at every folder of the path, so each folder would be
//   looked at three times within a few microseconds (under Wine an
//   attribute query is four system calls). A folder that a look of this
//   host found to be a plain folder is therefore taken as such again, up to
//   the next entry this host makes and for kCheckedForMs at most: an answer
//   serves the member it was asked for, and never across a question that
//   keeps the person (and the make) waiting.
#include <cstring>

#include "host/path_separators.h"
#include "host/win32/win32.h"

namespace host {
namespace win32 {
namespace {

constexpr DWORD kNameSurrogateBit = 0x20000000;  // the tag bit of reparse points that name another entry
constexpr int kPathSize = MAX_PATH + 1;

// Where the components below the root begin: after "X:\" or a leading
// separator; 0 for a relative path. A "\\server\share" is looked at as
// folders too, which answer as no link.
int RootLength(const char* path) {
    if (path[0] != '\0' && path[1] == ':') return IsSeparator(path[2]) ? 3 : 2;
    return IsSeparator(path[0]) ? 1 : 0;
}

// Plain folders looked at since the last make (paths as asked).
constexpr int kCheckedFolders = 16;  // a member's folders, with room to spare
constexpr DWORD kCheckedForMs = 20;  // a member's finds and its make take well under 1 ms
char checkedFolders[kCheckedFolders][kPathSize];
int checkedCount;       // slots in use; when all are, the oldest is taken again
int nextCheckedFolder;  // the slot the next folder takes, round the table
DWORD checkedSince;     // when the first of them was looked at

bool CheckedAsPlain(const char* folder) {
    if (checkedCount == 0) return false;
    if (::GetTickCount() - checkedSince >= kCheckedForMs) {
        ForgetCheckedFolders();
        return false;
    }
    for (int i = 0; i < checkedCount; ++i)
        if (std::strcmp(checkedFolders[i], folder) == 0) return true;
    return false;
}

// Whether the folder (or whatever stands at its path) names another entry;
// nothing there is no link.
bool FolderNamesAnother(const char* folder) {
    if (CheckedAsPlain(folder)) return false;
    const DWORD attributes = ::GetFileAttributesW(WidePath(folder).text);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    NoteAttributes(folder, attributes);
    return NamesAnother(folder, attributes);
}

}  // namespace

void NoteAttributes(const char* path, DWORD attributes) {
    const bool plainFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                             !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!plainFolder || CheckedAsPlain(path) || std::strlen(path) >= kPathSize) return;
    if (checkedCount == 0) checkedSince = ::GetTickCount();
    std::strcpy(checkedFolders[nextCheckedFolder], path);
    nextCheckedFolder = (nextCheckedFolder + 1) % kCheckedFolders;
    if (checkedCount < kCheckedFolders) ++checkedCount;
}

void ForgetCheckedFolders() {
    checkedCount = 0;
    nextCheckedFolder = 0;
}

bool NamesAnother(const char* path, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    WIN32_FIND_DATAW found = {};  // Wine leaves the tag's field as it finds it
    HANDLE search = ::FindFirstFileW(WidePath(path).text, &found);
    if (search == INVALID_HANDLE_VALUE) return true;  // one we cannot look into
    ::FindClose(search);
    const DWORD tag = found.dwReserved0;
    return tag == 0 || (tag & kNameSurrogateBit) != 0;
}

EntryKind EntryAt(const char* path) {
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).text);
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kNone;
    return NamesAnother(path, attributes) ? EntryKind::kLink : EntryKind::kEntry;
}

namespace {

constexpr DWORD kFinalNameSize = 1024;  // wide characters: a long form may outgrow the DOS path

// Where the entry at `path` really is, as the system names the open
// entry (links followed); false when it cannot tell.
bool FinalName(const char* path, WCHAR* name) {
    HANDLE entry = ::CreateFileW(WidePath(path).text, FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return false;
    const DWORD length = ::GetFinalPathNameByHandleW(entry, name, kFinalNameSize,
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(entry);
    return length > 0 && length < kFinalNameSize;
}

// Cuts `name` at its last backslash; false when it has none.
bool CutLastComponent(WCHAR* name) {
    WCHAR* last = nullptr;
    for (WCHAR* p = name; *p != L'\0'; ++p)
        if (*p == L'\\') last = p;
    if (!last) return false;
    *last = L'\0';
    return true;
}

}  // namespace

bool LeadsElsewhere(const char* path) {
    char folder[kPathSize];
    int cut = -1, length = 0;
    for (; path[length] != '\0' && length < kPathSize - 1; ++length) {
        folder[length] = path[length];
        if (IsSeparator(path[length])) cut = length;
    }
    if (cut < 0) {
        folder[0] = '.';
        cut = 1;
    } else if (cut < RootLength(path)) {
        ++cut;  // the root keeps its separator
    }
    folder[cut] = '\0';
    WCHAR fileName[kFinalNameSize], folderName[kFinalNameSize];
    if (!FinalName(path, fileName) || !FinalName(folder, folderName)) return false;
    // A root's final name ends in a backslash, any other folder's does not.
    const int folderLength = ::lstrlenW(folderName);
    if (folderLength > 0 && folderName[folderLength - 1] == L'\\') folderName[folderLength - 1] = L'\0';
    return CutLastComponent(fileName) && ::lstrcmpiW(fileName, folderName) != 0;
}

bool HeldByLink(const char* path) {
    char folder[kPathSize];
    int cut = -1;
    for (int i = 0; path[i] != '\0' && i < kPathSize - 1; ++i) {
        folder[i] = path[i];
        if (IsSeparator(path[i])) cut = i;
    }
    if (cut < RootLength(path) || cut <= 0) return false;  // in the root or the current folder
    folder[cut] = '\0';
    return FolderNamesAnother(folder);
}

// Each folder on the way is looked at: an attribute query is answered
// without a server round trip under Wine, where the one open that would
// give the folder's final name costs some fourteen.
bool PassesLink(const char* path) {
    char prefix[kPathSize];
    int length = 0;
    const int root = RootLength(path);
    for (int i = 0; path[i] != '\0' && i < kPathSize - 1; ++i) {
        if (i >= root && IsSeparator(path[i]) && length > root) {
            prefix[length] = '\0';
            if (FolderNamesAnother(prefix)) return true;
        }
        prefix[length++] = path[i];
    }
    return false;
}

}  // namespace win32
}  // namespace host
