// The process side of the program's entry on Win32: the command tail as
// Windows 3.x delivered it (the text after the program's name, which may be
// quoted) and the end of the process.
#include "host/win32/kernel/process.h"

#include "host/win32/win32.h"

namespace host {
namespace win32 {

namespace {

const char* AfterProgramName(const char* line) {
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
    const char* rest = AfterProgramName(::GetCommandLineA());
    int length = 0;
    while (length < limit && rest[length] != '\0') {
        tail[length] = rest[length];
        ++length;
    }
    tail[length] = '\0';
}

// The entry has run the exit handlers, the write-out of held bytes of a
// file still open among them.
void EndProcess(UINT code) { ::ExitProcess(code); }

}  // namespace win32
}  // namespace host
