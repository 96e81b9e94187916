// KERNEL services on Win32: memory, modules, error mode, version, the
// environment, WIN.INI and WinExec, each forwarded to its Win32 counterpart
// after the test seams have had their say. The string functions are the
// shared ones (common/strings.cpp), so that both hosts format alike.
//
// Subtle points:
// - Local blocks are always fixed (the handle is the address), as the
//   program assumes; only the zero-fill flag is passed on.
// - Text crosses to Windows in UTF-16 through the W calls only, converted
//   from and to the program's UTF-8 (wide_text.cpp): module names, the
//   environment, WIN.INI, the command of WinExec, the case-insensitive
//   compare. A cut answer is cut in bytes at a character boundary and always
//   terminated.
// - WinExec has no W form: it is CreateProcessW with the show state, and
//   answers as WinExec does (33 when the program started, else the error's
//   code below 32).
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
#include <cstring>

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

// A drive's full path that the loader compares as it stands: no "." or ".." step, no doubled or
// forward slash, no short name, and a file name with an extension of its own
// and without a trailing dot or space.
bool IsPlainFullPath(const char* path) {
    if (!path[0] || !path[1] || path[1] != ':' || path[2] != '\\') return false;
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

// The loaded module whose full name is `wide`, 0 when none is. The program
// runs on one thread, so the list cannot change during the walk.
::HMODULE LoadedModuleNamed(WCHAR* wide) {
    UNICODE_STRING wanted;  // the comparison reads the length alone
    wanted.Buffer = wide;
    wanted.Length = static_cast<USHORT>(::lstrlenW(wide) * sizeof(WCHAR));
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
    WCHAR wide[win32::kWidePathSize];
    const DWORD units = ::GetModuleFileNameW(win32::Real(module), wide, win32::kWidePathSize);
    return win32::FromWide(wide, units < win32::kWidePathSize ? static_cast<int>(units) : 0, path, size);
}

HMODULE GetModuleHandle(const char* name) {
    if (!name) return win32::Ours(::GetModuleHandleW(nullptr));  // the program itself
    WCHAR wide[MAX_PATH];
    if (!win32::ToWide(name, wide, MAX_PATH)) return nullptr;
    if (IsPlainFullPath(name)) return win32::Ours(LoadedModuleNamed(wide));
    return win32::Ours(::GetModuleHandleW(wide));
}

HINSTANCE LoadLibrary(const char* name) {
    WCHAR wide[win32::kWidePathSize];
    if (!win32::ToWide(name, wide, win32::kWidePathSize)) return nullptr;
    return win32::Ours(::LoadLibraryW(wide));
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    return reinterpret_cast<FARPROC>(::GetProcAddress(win32::Real(module), name));
}

UINT SetErrorMode(UINT mode) { return ::SetErrorMode(mode); }

DWORD GetVersion() {
    const DWORD version = seam_internal::VersionOverride();
    return version != 0 ? version : ::GetVersion();
}

// The wide block in UTF-8, strings and the closing empty one alike.
static const char* EnvironmentInUtf8() {
    WCHAR* wide = ::GetEnvironmentStringsW();
    if (!wide) return "\0";
    int units = 0;
    while (wide[units] != 0) units += ::lstrlenW(wide + units) + 1;
    ++units;  // the closing empty string
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
    char* block = size > 0 ? static_cast<char*>(::LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(size)))
                           : nullptr;
    if (!block || ::WideCharToMultiByte(CP_UTF8, 0, wide, units, block, size, nullptr, nullptr) != size) {
        ::FreeEnvironmentStringsW(wide);
        return "\0";
    }
    ::FreeEnvironmentStringsW(wide);
    return block;
}

const char* GetDOSEnvironment() {
    const char* replaced = seam_internal::EnvironmentOverride();
    if (replaced) return replaced;
    if (!realEnvironment) realEnvironment = EnvironmentInUtf8();
    return realEnvironment;
}

UINT GetWindowsDirectory(char* buffer, UINT size) {
    WCHAR wide[win32::kWidePathSize];
    const UINT units = ::GetWindowsDirectoryW(wide, win32::kWidePathSize);
    if (units == 0 || units >= static_cast<UINT>(win32::kWidePathSize)) return 0;
    char utf8[3 * win32::kWidePathSize];
    const int length = win32::FromWide(wide, static_cast<int>(units), utf8, sizeof utf8);
    if (static_cast<UINT>(length) + 1 > size) return static_cast<UINT>(length) + 1;  // the size it needs
    lstrcpy(buffer, utf8);
    return static_cast<UINT>(length);
}

int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    WCHAR wideSection[win32::kWidePathSize], wideKey[win32::kWidePathSize], wideDefault[win32::kWidePathSize];
    const bool named = (!section || win32::ToWide(section, wideSection, win32::kWidePathSize)) &&
                       (!key || win32::ToWide(key, wideKey, win32::kWidePathSize));
    if (!win32::ToWide(defaultValue ? defaultValue : "", wideDefault, win32::kWidePathSize))
        wideDefault[0] = 0;
    WCHAR value[win32::kWidePathSize];
    DWORD units = 0;
    if (named) {
        units = ::GetProfileStringW(section ? wideSection : nullptr, key ? wideKey : nullptr, wideDefault,
                                    value, win32::kWidePathSize);
    } else {
        units = static_cast<DWORD>(::lstrlenW(wideDefault));
        ::lstrcpyW(value, wideDefault);
    }
    return win32::FromWide(value, static_cast<int>(units), buffer, size);
}

// WinExec's answer for the error that CreateProcessW reported.
static UINT WinExecCodeOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_ACCESS_DENIED:
        case ERROR_BAD_FORMAT:
            return static_cast<UINT>(error);  // 2, 3, 5, 11: the same numbers
        case ERROR_BAD_EXE_FORMAT:
            return ERROR_BAD_FORMAT;
        default:
            return 0;  // out of resources
    }
}

UINT WinExec(const char* commandLine, UINT show) {
    if (seam_internal::WinExecShouldFail()) return kWinExecFileNotFound;
    WCHAR wide[kCommandLineSize];  // CreateProcessW may write into it
    if (!commandLine || !win32::ToWide(commandLine, wide, kCommandLineSize)) return kWinExecFileNotFound;
    ::STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    ::PROCESS_INFORMATION started = {};
    if (!seam_internal::ElevationRequired() &&
        ::CreateProcessW(nullptr, wide, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
    } else {
        const DWORD error = seam_internal::ElevationRequired() ? kElevationRequired : ::GetLastError();
        // A program whose manifest requires administrator rights cannot be
        // created directly; only the shell asks the user for them. The caller
        // still sees WinExec's own answer: started, or the refusal.
        if (error != kElevationRequired) return WinExecCodeOf(error);
        if (!win32::ToWide(commandLine, wide, kCommandLineSize) || !win32::ShellStart(wide, nullptr, nullptr))
            return kWinExecFileNotFound;
    }
    seam_internal::RecordStartedProgram(commandLine);
    return kWinExecStarted;
}

// Without regard to case, as Windows compares text; a text that is not
// UTF-8 (which the program never holds) is compared byte by byte rather
// than turned into another one.
int lstrcmpi(const char* a, const char* b) {
    WCHAR wideA[win32::kWidePathSize], wideB[win32::kWidePathSize];
    if (!win32::ToWide(a ? a : "", wideA, win32::kWidePathSize) ||
        !win32::ToWide(b ? b : "", wideB, win32::kWidePathSize))
        return std::strcmp(a ? a : "", b ? b : "");
    return ::lstrcmpiW(wideA, wideB);
}

}  // namespace host
