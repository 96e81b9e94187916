// Starting a program through the shell (ShellExecuteExW) rather than
// CreateProcess: only the shell asks for administrator rights when a
// program's manifest requires them (CreateProcess fails with error 740), and
// both WinExec's fallback and the installer mode's start need that.
//
// Subtle: the shell finds a program given by a relative name in the current
// folder, so the caller's folder is made current around the call and given
// back at once; the started program gets it as its own current folder too.
#include "host/win32/win32.h"

#include <shellapi.h>

namespace host {
namespace win32 {
namespace {

bool IsBlankW(WCHAR c) { return c == L' ' || c == L'\t'; }

}  // namespace

bool ShellStart(const WCHAR* commandLine, const WCHAR* directory, HANDLE* process) {
    // The program: the first word, or the text between the first two quotes.
    constexpr int kLineSize = 1024;  // a command and the arguments of a 127-character tail
    WCHAR program[kLineSize];
    const WCHAR* p = commandLine;
    while (IsBlankW(*p)) ++p;
    int length = 0;
    if (*p == L'"') {
        for (++p; *p && *p != L'"' && length < kLineSize - 1; ++p) program[length++] = *p;
        if (*p == L'"') ++p;
    } else {
        for (; *p && !IsBlankW(*p) && length < kLineSize - 1; ++p) program[length++] = *p;
    }
    program[length] = 0;
    while (IsBlankW(*p)) ++p;

    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | (process ? SEE_MASK_NOCLOSEPROCESS : 0);
    info.lpFile = program;
    info.lpParameters = *p ? p : nullptr;
    info.lpDirectory = directory;
    info.nShow = SW_SHOWNORMAL;
    WCHAR previous[MAX_PATH + 1];
    const bool moved = directory && ::GetCurrentDirectoryW(MAX_PATH + 1, previous) != 0 &&
                       ::SetCurrentDirectoryW(directory);
    const bool started = ::ShellExecuteExW(&info) != FALSE;
    if (moved) ::SetCurrentDirectoryW(previous);
    if (process) *process = started ? info.hProcess : nullptr;
    return started;
}

}  // namespace win32
}  // namespace host
