// The one place where the Windows host meets <windows.h>. Our own headers
// come first: they declare constants such as MB_OK and TRUE that <windows.h>
// defines as macros, and a macro defined earlier would rewrite those
// declarations. After <windows.h> the macros whose names we use for
// functions and types of namespace host are removed, so that inside
// namespace host an unqualified name means ours and "::" means the system's.
//
// Subtle: a Win32 function with the same name as ours and no macro (for
// example ShowWindow) must always be called as ::ShowWindow; unqualified, it
// would find host::ShowWindow and call itself.
#pragma once
#include "host/common/dialog_template.h"
#include "host/common/target_standing.h"
#include "host/host.h"
#include "host/seams.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#undef MessageBox
#undef LoadCursor
#undef PeekMessage
#undef DispatchMessage
#undef SendMessage
#undef PostMessage
#undef SendDlgItemMessage
#undef DefWindowProc
#undef DialogBoxIndirect
#undef SetWindowText
#undef SetDlgItemText
#undef GetDlgItemText
#undef RegisterClass
#undef GetClassName
#undef CreateDC
#undef CreateFontIndirect
#undef ExtTextOut
#undef GetModuleFileName
#undef GetModuleHandle
#undef LoadLibrary
#undef GetProfileString
#undef GetWindowsDirectory
#undef lstrcmpi
#undef lstrlen
#undef lstrcpy
#undef lstrcat
#undef wsprintf
#undef OemToAnsi
#undef AnsiToOem
#undef OemToAnsiBuff
#undef AnsiToOemBuff
#undef WNDCLASS
#undef LOGFONT

namespace host {
namespace win32 {

// Our handles are the system's, seen through an opaque type.
inline ::HWND Real(HWND window) { return reinterpret_cast<::HWND>(window); }
inline ::HDC Real(HDC dc) { return reinterpret_cast<::HDC>(dc); }
inline ::HINSTANCE Real(HINSTANCE instance) { return reinterpret_cast<::HINSTANCE>(instance); }
inline ::HGDIOBJ Real(HGDIOBJ object) { return reinterpret_cast<::HGDIOBJ>(object); }
inline ::HCURSOR Real(HCURSOR cursor) { return reinterpret_cast<::HCURSOR>(cursor); }
inline HWND Ours(::HWND window) { return reinterpret_cast<HWND>(window); }
inline HDC Ours(::HDC dc) { return reinterpret_cast<HDC>(dc); }
inline HINSTANCE Ours(::HINSTANCE instance) { return reinterpret_cast<HINSTANCE>(instance); }
inline HCURSOR Ours(::HCURSOR cursor) { return reinterpret_cast<HCURSOR>(cursor); }
inline HGDIOBJ OursObject(::HGDIOBJ object) { return reinterpret_cast<HGDIOBJ>(object); }

inline ::RECT Real(const RECT& r) {
    ::RECT out;
    out.left = r.left;
    out.top = r.top;
    out.right = r.right;
    out.bottom = r.bottom;
    return out;
}
inline RECT Ours(const ::RECT& r) {
    return RECT{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                static_cast<int>(r.bottom)};
}

// Where a path stands to the run's target folder (SetTargetFolder, links.cpp).
using target::Standing;
Standing StandingOfPath(const char* path, const char** rest);
// UTF-8 and UTF-16 (wide_text.cpp). ToWide refuses text that is not
// well-formed UTF-8 or does not fit in `size` units with its terminator;
// ToWideShown converts as much as fits (whole characters, U+FFFD for a
// malformed byte, `length` -1 for the whole text) and returns the units
// written before the terminator; FromWide converts `units` (-1: up to the
// terminator) into at most size - 1 bytes, cut at a character boundary,
// terminated, and returns the bytes written.
bool ToWide(const char* utf8, WCHAR* wide, int size);
int ToWideShown(const char* utf8, int length, WCHAR* wide, int size);
int FromWide(const WCHAR* wide, int units, char* utf8, int size);
constexpr int kWideTextSize = 1025;  // a shown text: wsprintf's 1024 bytes take at most as many units
constexpr int kWidePathSize = 1024;  // a path or name in UTF-16, terminator included
// FromWide of the whole text or nothing: false when it does not fit.
bool FromWideWhole(const WCHAR* wide, char* utf8, int size);

// A path of the DOS file services (UTF-8, at most MAX_PATH bytes) in UTF-16
// for a W call; empty, which every call refuses, when it is not UTF-8.
struct WidePath {
    explicit WidePath(const char* utf8) { ToWide(utf8, text, MAX_PATH + 1); }
    WCHAR text[MAX_PATH + 1];
};

// Links on the way (links.cpp): whether a folder before the path's last
// component is a reparse point that names another entry (a symbolic link or
// a junction), and what stands in the last component's own place.
bool PassesLink(const char* path);
// Whether the folder that holds the last component is such a link.
bool HeldByLink(const char* path);
// Whether an entry with these attributes is such a link: a reparse point
// whose tag names another entry (only then is its find record asked).
bool NamesAnother(const char* ansiPath, DWORD attributes);
// Opens or creates a file for writing as CreateFileW would (the last error
// ERROR_ALREADY_EXISTS when it existed), walking the path below the target
// folder by handles (handle_walk.cpp): a link on the way is "path not found",
// one in the file's place, or an existing file that another link reaches
// and that cannot be replaced, "access denied". INVALID_HANDLE_VALUE with the
// Win32 error in *error on failure.
HANDLE OpenForWriting(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD attributes,
                      DWORD* error);
// CreateDirectoryW by the same walk.
BOOL MakeFolderWithoutLinks(const char* path);
// Lets go of the folders that walks reached (a new run, a new target).
void DropHeldFolder();
constexpr DWORD kNameSurrogateBit = 0x20000000;  // the tag bit of reparse points that name another entry
// Whether an entry with these attributes and reparse tag names another
// entry: Wine fills in no tag at all, and an unknown tag (0) counts as one.
inline bool TagNamesAnother(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag == 0 || (tag & kNameSurrogateBit) != 0);
}
// What a query of this host found at `ansiPath`: a plain folder is taken as
// no link by the two checks above for a few milliseconds, until
// ForgetCheckedFolders, which every make of a file or folder calls once its
// path has been checked.
void NoteAttributes(const char* path, DWORD attributes);
void ForgetCheckedFolders();

// Starts the program of `commandLine` (its first word, or the text in its
// first pair of quotes; the rest is its arguments) through the shell's
// ShellExecuteExW, so that a program that requires administrator rights gets
// the consent prompt instead of failing, with `directory` (or ours, when
// null) as its current folder. The process handle goes to *process when it
// is asked for (0 when the shell started no process of its own); false when
// nothing was started (kernel/shell_start.cpp).
bool ShellStart(const WCHAR* commandLine, const WCHAR* directory, HANDLE* process);

// Forwards a message from the system to one of our window or dialog
// procedures. Windows 3.x delivered WM_COMMAND with the control id as the
// whole wParam; Win32 adds the notification code in the high word.
inline WPARAM AsWindows3Parameter(::UINT message, ::WPARAM wParam) {
    return message == WM_COMMAND ? LOWORD(wParam) : wParam;
}

}  // namespace win32
}  // namespace host
