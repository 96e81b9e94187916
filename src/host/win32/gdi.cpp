// GDI services on Win32: forwarded one to one. Two shapes differ from
// Windows 3.x: GetTextExtent packs the extent that GetTextExtentPoint32A
// measures (width low, height high), and our LOGFONT is copied field by
// field into the system's.
#include "host/win32/win32.h"

namespace host {

// `initData` goes through as an ANSI DEVMODEA without a check, so a caller must pass that layout
// or null.
HDC CreateDC(const char* driver, const char* device, const char* output, const void* initData) {
    return win32::Ours(
        ::CreateDCA(driver, device, output, static_cast<const DEVMODEA*>(initData)));
}

BOOL DeleteDC(HDC dc) { return ::DeleteDC(win32::Real(dc)); }

int GetDeviceCaps(HDC dc, int index) { return ::GetDeviceCaps(win32::Real(dc), index); }

// The system's struct starts zeroed, so the face name needs no terminator of its own.
HFONT CreateFontIndirect(const LOGFONT* font) {
    ::LOGFONTA real = {};
    real.lfHeight = font->lfHeight;
    real.lfWidth = font->lfWidth;
    real.lfEscapement = font->lfEscapement;
    real.lfOrientation = font->lfOrientation;
    real.lfWeight = font->lfWeight;
    real.lfItalic = font->lfItalic;
    real.lfUnderline = font->lfUnderline;
    real.lfStrikeOut = font->lfStrikeOut;
    real.lfCharSet = font->lfCharSet;
    real.lfOutPrecision = font->lfOutPrecision;
    real.lfClipPrecision = font->lfClipPrecision;
    real.lfQuality = font->lfQuality;
    real.lfPitchAndFamily = font->lfPitchAndFamily;
    // Copies at most LF_FACESIZE - 1 characters, 31 of 32, so the last one stays zero even when
    // the source name fills its array.
    for (int i = 0; i < LF_FACESIZE - 1 && font->lfFaceName[i] != '\0'; ++i)
        real.lfFaceName[i] = font->lfFaceName[i];
    return win32::OursObject(::CreateFontIndirectA(&real));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    // Hands back the object selected before, which the caller selects again before deleting its
    // own.
    return win32::OursObject(::SelectObject(win32::Real(dc), win32::Real(object)));
}

BOOL DeleteObject(HGDIOBJ object) { return ::DeleteObject(win32::Real(object)); }

// Each of these three setters returns the previous setting, which lets a caller restore it.
COLORREF SetBkColor(HDC dc, COLORREF colour) { return ::SetBkColor(win32::Real(dc), colour); }
COLORREF SetTextColor(HDC dc, COLORREF colour) { return ::SetTextColor(win32::Real(dc), colour); }
UINT SetTextAlign(HDC dc, UINT align) { return ::SetTextAlign(win32::Real(dc), align); }

// A width of 100 and a height of 16 come back as 0x00100064; a failed measurement gives 0.
DWORD GetTextExtent(HDC dc, const char* text, int length) {
    SIZE extent = {};
    if (!::GetTextExtentPoint32A(win32::Real(dc), text, length, &extent)) return 0;
    // Each extent keeps its low 16 bits only.
    return MAKELONG(static_cast<WORD>(extent.cx), static_cast<WORD>(extent.cy));
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                UINT length, const int* spacing) {
    ::RECT real;
    // Without a rectangle `real` stays unset, and the call below passes null instead of its
    // address.
    if (rect) real = win32::Real(*rect);
    return ::ExtTextOutA(win32::Real(dc), x, y, options, rect ? &real : nullptr, text, length,
                         spacing);
}

}  // namespace host
