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
// - GetModuleHandle of a plain full path is answered from the process's own
//   list of loaded modules, by comparing full names without regard to case:
//   that is what Windows compares, and what Wine tries first before it
//   resolves the path on disk to match files by identity, a lookup the
//   in-use test would otherwise pay for every member it extracts. Paths the
//   loader would rewrite before comparing (a "." step, a short name, a name
//   without an extension, which gets ".dll") still go to the platform. Only
//   a second name of a loaded file (a link, another drive onto the same
//   folder) is no longer found, as on Windows; the in-use test would not
//   have taken such a module for its file anyway, its name being another.
// - The real environment block is fetched once and never freed: callers
//   keep pointers into it for the life of the program.
#include "host/common/seam_state.h"
#include "host/win32/win32.h"

#include <winternl.h>

// The loader's own comparison of module names, and the process's block that
// holds its list of modules; winternl.h declares neither.
extern "C" __declspec(dllimport) BOOLEAN NTAPI
    RtlEqualUnicodeString(const UNICODE_STRING* a, const UNICODE_STRING* b, BOOLEAN ignoreCase);
extern "C" __declspec(dllimport) PEB* NTAPI RtlGetCurrentPeb();

namespace host {

namespace {

constexpr UINT kLocalFlagsKept = LMEM_ZEROINIT;
constexpr UINT kGlobalFlagsKept = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT kWinExecFileNotFound = 2;   // what WinExec answers for a missing program
constexpr UINT kWinExecStarted = 33;       // what it answers for a started one
constexpr DWORD kElevationRequired = 740;  // ERROR_ELEVATION_REQUIRED, which older headers lack
constexpr int kCommandLineSize = 1024;     // a command line in UTF-16, with room to spare

const char* realEnvironment;  // fetched on first use, never freed

// A drive's full path of LENGTH characters (OemToChar keeps the length) that
// the loader compares as it stands: no "." or ".." step, no doubled or
// forward slash, no short name, and a file name with an extension of its own
// and without a trailing dot or space.
bool IsPlainFullPath(const char* path, int length) {
    if (length < 3 || path[1] != ':' || path[2] != '\\') return false;
    const char* dot = nullptr;  // the file name's last dot
    const char* p = path + 2;
    for (; *p != '\0'; ++p) {
        switch (*p) {
            case '/':
            case '~':
                return false;
            case '.':
                dot = p;
                break;
            case '\\':
                if (p[1] == '\\' || p[1] == '.') return false;
                dot = nullptr;
                break;
        }
    }
    return dot && p[-1] != '.' && p[-1] != ' ';  // a trailing dot or space is dropped
}

// The loaded module whose full name is the ANSI path, 0 when none is. The
// program runs on one thread, so the list cannot change during the walk.
::HMODULE LoadedModuleNamed(const char* path) {
    WCHAR wide[MAX_PATH];
    const int count = ::MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    if (count <= 0) return nullptr;
    UNICODE_STRING wanted;  // the comparison reads the length alone
    wanted.Buffer = wide;
    wanted.Length = static_cast<USHORT>((count - 1) * sizeof(WCHAR));
    LIST_ENTRY* const modules = &RtlGetCurrentPeb()->Ldr->InMemoryOrderModuleList;
    for (LIST_ENTRY* link = modules->Flink; link != modules; link = link->Flink) {
        const auto* module = CONTAINING_RECORD(link, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
        if (RtlEqualUnicodeString(&module->FullDllName, &wanted, TRUE))
            return static_cast<::HMODULE>(module->DllBase);
    }
    return nullptr;
}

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
    const int length = ::lstrlenA(name);
    if (length >= MAX_PATH) return nullptr;
    ::OemToCharA(name, ansi);
    if (IsPlainFullPath(ansi, length)) return win32::Ours(LoadedModuleNamed(ansi));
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

int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, int size) {
    return static_cast<int>(
        ::GetProfileStringA(section, key, defaultValue, buffer, static_cast<DWORD>(size)));
}

UINT WinExec(const char* commandLine, UINT show) {
    if (seam_internal::WinExecShouldFail()) return kWinExecFileNotFound;
    UINT result = seam_internal::ElevationRequired() ? kWinExecFileNotFound : ::WinExec(commandLine, show);
    // A program whose manifest requires administrator rights cannot be
    // created directly; only the shell asks the user for them. The caller
    // still sees WinExec's own answer: started (above 31) or the refusal.
    if (result <= 31 && (seam_internal::ElevationRequired() || ::GetLastError() == kElevationRequired)) {
        WCHAR line[kCommandLineSize];
        if (::MultiByteToWideChar(CP_ACP, 0, commandLine, -1, line, kCommandLineSize) &&
            win32::ShellStart(line, nullptr, nullptr))
            result = kWinExecStarted;
    }
    if (result > 31) seam_internal::RecordStartedProgram(commandLine);  // above 31: started
    return result;
}

}  // namespace host
