// The process side of the program's entry on Win32: the command tail as
// Windows 3.x delivered it (the text after the program's name, which may be
// quoted), read in UTF-16 and handed on in UTF-8, and the end of the
// process.
#include "host/win32/kernel/process.h"

#include "host/win32/win32.h"

namespace host {
namespace win32 {

namespace {

const WCHAR* AfterProgramName(const WCHAR* line) {
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line == '"') ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

}  // namespace

void CommandTail(char* tail, int limit) {
    FromWide(AfterProgramName(::GetCommandLineW()), -1, tail, limit + 1);
}

// The entry has run the exit handlers, the write-out of held bytes of a
// file still open among them.
void EndProcess(UINT code) { ::ExitProcess(code); }

}  // namespace win32
}  // namespace host
