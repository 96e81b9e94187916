// Links on the way to a file, as Win32 shows them: reparse points that stand
// for another name (symbolic links and junctions; Wine shows a Linux link to
// a folder as one, and a Linux link to a file not at all). The DOS services
// that make or write entries refuse a path that passes one, so that a link
// planted in the target never carries a member elsewhere.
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

}  // namespace

bool IsLink(const char* ansiPath) {
    const DWORD attributes = ::GetFileAttributesA(ansiPath);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    WIN32_FIND_DATAA found = {};  // Wine leaves the tag's field as it finds it
    HANDLE search = ::FindFirstFileA(ansiPath, &found);
    if (search == INVALID_HANDLE_VALUE) return true;  // a reparse point we cannot look into
    ::FindClose(search);
    const DWORD tag = found.dwReserved0;
    return tag == 0 || (tag & kNameSurrogateBit) != 0;
}

bool PassesLink(const char* ansiPath) {
    char prefix[kPathSize];
    int length = 0;
    const int root = RootLength(ansiPath);
    for (int i = 0; ansiPath[i] != '\0' && i < kPathSize - 1; ++i) {
        if (i >= root && IsSeparator(ansiPath[i]) && length > root) {
            prefix[length] = '\0';
            if (IsLink(prefix)) return true;
        }
        prefix[length++] = ansiPath[i];
    }
    return false;
}

}  // namespace win32
}  // namespace host
