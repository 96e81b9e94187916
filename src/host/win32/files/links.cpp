// Links on the way to a file, as Win32 shows them by name: reparse points
// that stand for another name (symbolic links and junctions; Wine shows a
// Linux link to a folder, and a Linux mount point, as one). The DOS services
// that make or write entries refuse a path that passes one, so that a link
// planted in the target never carries a member elsewhere. This is the look
// by name, before anything is opened; the walk by handles (handle_walk.cpp)
// then judges what the opens really reach, so a swap after this look
// changes nothing. A link is never removed by its name: Wine deletes what a
// link points to when asked to delete the link.
//
// The folder the person chose (SetTargetFolder) and every folder on the way
// to it are theirs: Wine makes Desktop, Documents and Downloads links in
// every prefix, shows each Linux mount point as a reparse point, and a
// Windows user may have a redirected or linked folder. Those are not looked
// at; the folders below the target are.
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

#include "host/common/run_memory.h"
#include "host/path_separators.h"
#include "host/win32/win32.h"

namespace host {
namespace win32 {
namespace {

constexpr int kPathSize = MAX_PATH + 1;

// Where the components below the root begin: after "X:\" or a leading
// separator; 0 for a relative path. A "\\server\share" is looked at as
// folders too, which answer as no link.
int RootLength(const char* path) {
    if (path[0] != '\0' && path[1] == ':') return IsSeparator(path[2]) ? 3 : 2;
    return IsSeparator(path[0]) ? 1 : 0;
}

// The run's target folder (UTF-8, as given; empty: none told).
char targetFolder[kPathSize];

// Where a path stands to the target folder; both separators part components.
Standing StandingOf(const char* path, const char** rest) {
    return target::StandingOf(targetFolder, path, "\\/", rest);
}

// Plain folders looked at since the last make (ANSI paths as asked).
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

Standing StandingOfPath(const char* path, const char** rest) { return StandingOf(path, rest); }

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
    return TagNamesAnother(attributes, found.dwReserved0);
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
    const char* rest;
    if (StandingOf(folder, &rest) == Standing::kAtOrAbove) return false;  // the person's own
    return FolderNamesAnother(folder);
}

// Each folder on the way is looked at: an attribute query is answered
// without a server round trip under Wine, where the one open that would
// give the folder's final name costs some fourteen.
// Only the folders below the target are looked at.
bool PassesLink(const char* path) {
    char prefix[kPathSize];
    int length = 0;
    int root = RootLength(path);
    const char* rest;
    switch (StandingOf(path, &rest)) {
        case Standing::kAtOrAbove:
            return false;
        case Standing::kBelow:
            root = static_cast<int>(rest - path);
            break;
        case Standing::kElsewhere:
            break;
    }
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

void SetTargetFolder(const char* folder) {
    win32::targetFolder[0] = '\0';
    if (folder && std::strlen(folder) < sizeof win32::targetFolder)
        std::strcpy(win32::targetFolder, folder);  // the services get their paths in the same form
    win32::ForgetCheckedFolders();
    win32::DropHeldFolder();
    // A run begins with its folder and ends with an empty name: the folders
    // it made and found are remembered in between, and only then.
    if (folder && folder[0] != '\0')
        run_memory::Start();
    else
        run_memory::Forget();
}

}  // namespace host
