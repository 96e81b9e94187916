// KERNEL services on Win32: memory, modules, error mode, version, the
// environment, WIN.INI and WinExec, each forwarded to its Win32 counterpart
// after the test seams have had their say. The string functions are the
// shared ones (common/strings.cpp), so that both hosts format alike.
//
// Subtle points:
// - Local blocks are always fixed (the handle is the address), as the
//   program assumes; only the zero-fill flag is passed on.
// - Win32's GetModuleFileNameA leaves a cut path unterminated; ours always
//   terminates and reports the length it kept.
// - Module names travel in the OEM character set, as they did on the
//   platform the program was written for: the program converts its own name
//   OEM -> ANSI, and the in-use test compares module names with OEM target
//   paths. Both hosts agree on this.
// - The real environment block is fetched once and never freed: callers
//   keep pointers into it for the life of the program.
#include "host/common/seam_state.h"
#include "host/win32/win32.h"

namespace host {

namespace {

constexpr UINT kLocalFlagsKept = LMEM_ZEROINIT;
constexpr UINT kGlobalFlagsKept = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT kWinExecFileNotFound = 2;  // what WinExec answers for a missing program

const char* realEnvironment;  // fetched on first use, never freed

}  // namespace

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    if (seam_internal::AllocationShouldFail()) return nullptr;
    return ::LocalAlloc(LMEM_FIXED | (flags & kLocalFlagsKept), bytes);
}

HLOCAL LocalFree(HLOCAL block) { return ::LocalFree(block); }

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    if (seam_internal::AllocationShouldFail()) return nullptr;
    return ::GlobalAlloc(flags & kGlobalFlagsKept, bytes);
}

void* GlobalLock(HGLOBAL block) { return ::GlobalLock(block); }
BOOL GlobalUnlock(HGLOBAL block) { return ::GlobalUnlock(block); }
HGLOBAL GlobalFree(HGLOBAL block) { return ::GlobalFree(block); }
HGLOBAL GlobalHandle(const void* address) { return ::GlobalHandle(address); }

int GetModuleFileName(HMODULE module, char* path, int size) {
    if (size <= 0) return 0;
    DWORD length = ::GetModuleFileNameA(win32::Real(module), path, static_cast<DWORD>(size));
    if (length >= static_cast<DWORD>(size)) length = static_cast<DWORD>(size - 1);
    path[length] = '\0';
    ::CharToOemA(path, path);
    return static_cast<int>(length);
}

HMODULE GetModuleHandle(const char* name) {
    if (!name) return win32::Ours(::GetModuleHandleA(nullptr));  // the program itself
    char ansi[MAX_PATH];
    if (::lstrlenA(name) >= MAX_PATH) return nullptr;
    ::OemToCharA(name, ansi);
    return win32::Ours(::GetModuleHandleA(ansi));
}

HINSTANCE LoadLibrary(const char* name) { return win32::Ours(::LoadLibraryA(name)); }

FARPROC GetProcAddress(HMODULE module, const char* name) {
    return reinterpret_cast<FARPROC>(::GetProcAddress(win32::Real(module), name));
}

UINT SetErrorMode(UINT mode) { return ::SetErrorMode(mode); }

DWORD GetVersion() {
    const DWORD version = seam_internal::VersionOverride();
    return version != 0 ? version : ::GetVersion();
}

const char* GetDOSEnvironment() {
    const char* replaced = seam_internal::EnvironmentOverride();
    if (replaced) return replaced;
    if (!realEnvironment) realEnvironment = ::GetEnvironmentStrings();
    return realEnvironment;
}

UINT GetWindowsDirectory(char* buffer, UINT size) { return ::GetWindowsDirectoryA(buffer, size); }

int GetProfileString(const char* section, const char* key, const char* defaultValue,
                     char* buffer, int size) {
    return static_cast<int>(
        ::GetProfileStringA(section, key, defaultValue, buffer, static_cast<DWORD>(size)));
}

UINT WinExec(const char* commandLine, UINT show) {
    if (seam_internal::WinExecShouldFail()) return kWinExecFileNotFound;
    const UINT result = ::WinExec(commandLine, show);
    if (result > 31) seam_internal::RecordStartedProgram(commandLine);  // above 31: started
    return result;
}

}  // namespace host
