// KERNEL services of Windows 3.x that the program uses: memory, modules,
// version and error mode, the environment, WIN.INI, starting programs, and
// the string functions.
#pragma once
#include "host/types.h"

namespace host {

// Memory. Local blocks are fixed: the handle is the block's address.
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

HLOCAL LocalAlloc(UINT flags, UINT bytes);
HLOCAL LocalFree(HLOCAL block);  // 0 on success
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // 0 on success
HGLOBAL GlobalHandle(const void* address);

// Modules. GetModuleFileName gives the full path of a module (the program
// itself for its instance handle) in the OEM character set, as DOS names
// are; GetModuleHandle finds a loaded module by its file name or full path,
// OEM too (0 when none is loaded).
int GetModuleFileName(HMODULE module, char* path, int size);
HMODULE GetModuleHandle(const char* name);
HINSTANCE LoadLibrary(const char* name);  // 0 on failure
FARPROC GetProcAddress(HMODULE module, const char* name);

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
UINT SetErrorMode(UINT mode);
// Low byte: major version, next byte: minor version.
DWORD GetVersion();

// The environment block: NUL-terminated "NAME=value" strings, ended by an
// empty string.
const char* GetDOSEnvironment();
UINT GetWindowsDirectory(char* buffer, UINT size);
int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, int size);

constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOW = 5;
// Starts a program; a result above 31 means success.
UINT WinExec(const char* commandLine, UINT show);

// String functions (ANSI, NUL-terminated).
int lstrlen(const char* text);
char* lstrcpy(char* target, const char* source);
char* lstrcat(char* target, const char* source);
int lstrcmpi(const char* a, const char* b);  // letters compared without regard to case
// wsprintf knows %s, %c, %d, %u, %x, %X, %ld, %lu, %lx, %lX, width, '0' and '-'
// flags, and %%. Like Windows, it writes at most 1024 bytes, terminator included.
int wsprintf(char* out, const char* format, ...);
// The same with an explicit capacity (terminator included); the result is cut
// to fit and always terminated.
int wnsprintf(char* out, int capacity, const char* format, ...);

}  // namespace host
