// Basic types of the platform layer: the widths that the Windows 3.x and DOS
// interfaces use, in the host namespace so that they never clash with the
// real <windows.h> inside the Win32 implementation.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define HOSTAPI __stdcall  // calling convention of entries found with GetProcAddress
#else
#define HOSTAPI
#endif

namespace host {

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int BOOL;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef DWORD COLORREF;

// Handles are opaque pointers; each host defines what they point at.
struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HDC__;
typedef HDC__* HDC;
struct HGDIOBJ__;
typedef HGDIOBJ__* HGDIOBJ;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HBRUSH;
struct HCURSOR__;
typedef HCURSOR__* HCURSOR;
typedef HCURSOR HICON;
typedef void* HGLOBAL;  // a global memory handle (lock it to get the address)
typedef void* HLOCAL;   // a fixed local block: the handle is the address

typedef intptr_t(HOSTAPI* FARPROC)();

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct RECT {
    int left, top, right, bottom;
};
struct POINT {
    int x, y;
};

}  // namespace host
