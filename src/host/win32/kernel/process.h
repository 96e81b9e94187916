// What the program's entry needs of the Win32 process, declared without
// <windows.h>: the entry also includes the program's own headers, whose
// unqualified host names would clash with the system's.
#pragma once
#include "host/types.h"

namespace host {
namespace win32 {

// The text after the program's name on the command line (blanks behind the
// name skipped), in UTF-8 cut to `limit` bytes at a character boundary,
// into `tail` (limit + 1 bytes).
void CommandTail(char* tail, int limit);
// Ends the process with `code` as its exit code.
[[noreturn]] void EndProcess(UINT code);

}  // namespace win32
}  // namespace host
