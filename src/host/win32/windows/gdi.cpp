// GDI services on Win32: forwarded one to one to the W calls. Two shapes
// differ from Windows 3.x: GetTextExtent packs the extent that
// GetTextExtentPoint32W measures (width low, height high), and our LOGFONT
// is copied field by field into the system's. Text to draw or measure comes
// as UTF-8 with its length in bytes and goes out as UTF-16.
//
// The raster faces of Windows 3.x ("Helv", "MS Sans Serif") hold Western
// letters only; a font made of one of them becomes "MS Shell Dlg", the face
// every Windows maps to its dialog font, with font linking for the scripts
// that font lacks, so that a name in any script is drawn legibly.
//
// Two things are kept instead of being made anew, because the meter makes
// them at every paint (every 64 KB of a run) and under Wine each costs
// far more than the paint itself:
// - The display context: CreateDC("DISPLAY") enumerates the display devices
//   in the registry (a dozen server requests). The context is kept from its
//   first creation; DeleteDC resets it to the state it was created in, so
//   that every CreateDC hands out a context as a new one would be. A context
//   that nothing changed while it was out (the meter only asks it for
//   LOGPIXELSY) is in that state already: the reset is left out, because
//   restoring selects the context's font again, and under Wine a font
//   selected into a display context asks Xlib for the Xft defaults, which
//   without X resources (Xvfb) reads two files from disk every time.
// - The last font made: a CreateFontIndirect of the same LOGFONT, while the
//   kept font is not handed out, returns it again; DeleteObject of it keeps
//   it for the next request. A font is never handed out twice at a time.
#include <cstring>

#include "host/win32/win32.h"

namespace host {

namespace {

::HDC keptDisplay;      // the display context, once made
int keptDisplayState;   // its SaveDC level as created
bool keptDisplayOut;    // handed out and not yet deleted
bool keptDisplayDirty;  // its state changed since it was last reset

::HFONT keptFont;  // the last font made, with what it was made of
::LOGFONTW keptFontMadeOf;

// Faces that become the system's dialog face; compared without regard to case.
const char* const kRasterFaces[] = {"Helv", "MS Sans Serif"};
constexpr char kDialogFace[] = "MS Shell Dlg";
bool keptFontOut;

bool IsPlainDisplay(const char* driver, const char* device, const char* output, const void* initData) {
    return driver && lstrcmpi(driver, "DISPLAY") == 0 && !device && !output && !initData;
}

// A device string of CreateDC in UTF-16; null stays null.
const WCHAR* DeviceText(const char* text, WCHAR* wide) {
    if (!text) return nullptr;
    return win32::ToWide(text, wide, win32::kWidePathSize) ? wide : L"";
}

// The system's context for a call that changes its state.
::HDC Changing(HDC dc) {
    ::HDC real = win32::Real(dc);
    if (real == keptDisplay) keptDisplayDirty = true;
    return real;
}

}  // namespace

HDC CreateDC(const char* driver, const char* device, const char* output, const void* initData) {
    if (!IsPlainDisplay(driver, device, output, initData) || keptDisplayOut) {
        WCHAR wideDriver[win32::kWidePathSize], wideDevice[win32::kWidePathSize],
            wideOutput[win32::kWidePathSize];
        return win32::Ours(::CreateDCW(DeviceText(driver, wideDriver), DeviceText(device, wideDevice),
                                       DeviceText(output, wideOutput),
                                       static_cast<const DEVMODEW*>(initData)));
    }
    if (!keptDisplay) {
        keptDisplay = ::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
        if (!keptDisplay) return nullptr;
        keptDisplayState = ::SaveDC(keptDisplay);
    }
    keptDisplayOut = true;
    return win32::Ours(keptDisplay);
}

BOOL DeleteDC(HDC dc) {
    if (!keptDisplay || win32::Real(dc) != keptDisplay) return ::DeleteDC(win32::Real(dc));
    if (!keptDisplayOut) return FALSE;  // deleted already
    keptDisplayOut = false;
    if (!keptDisplayDirty) return TRUE;
    keptDisplayDirty = false;
    ::RestoreDC(keptDisplay, keptDisplayState);
    keptDisplayState = ::SaveDC(keptDisplay);
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) { return ::GetDeviceCaps(win32::Real(dc), index); }

HFONT CreateFontIndirect(const LOGFONT* font) {
    ::LOGFONTW real = {};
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
    char face[LF_FACESIZE];
    int length = 0;
    for (; length < LF_FACESIZE - 1 && font->lfFaceName[length] != '\0'; ++length)
        face[length] = font->lfFaceName[length];
    face[length] = '\0';
    for (const char* raster : kRasterFaces)
        if (lstrcmpi(face, raster) == 0) lstrcpy(face, kDialogFace);
    win32::ToWideShown(face, -1, real.lfFaceName, LF_FACESIZE);
    if (keptFont && !keptFontOut && std::memcmp(&real, &keptFontMadeOf, sizeof real) == 0) {
        keptFontOut = true;
        return win32::OursObject(keptFont);
    }
    ::HFONT made = ::CreateFontIndirectW(&real);
    if (made && !keptFontOut) {
        if (keptFont) ::DeleteObject(keptFont);
        keptFont = made;
        keptFontMadeOf = real;
        keptFontOut = true;
    }
    return win32::OursObject(made);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    return win32::OursObject(::SelectObject(Changing(dc), win32::Real(object)));
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!keptFont || win32::Real(object) != keptFont) return ::DeleteObject(win32::Real(object));
    if (!keptFontOut) return FALSE;  // deleted already
    keptFontOut = false;
    return TRUE;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) { return ::SetBkColor(Changing(dc), colour); }
COLORREF SetTextColor(HDC dc, COLORREF colour) { return ::SetTextColor(Changing(dc), colour); }
UINT SetTextAlign(HDC dc, UINT align) { return ::SetTextAlign(Changing(dc), align); }

DWORD GetTextExtent(HDC dc, const char* text, int length) {
    WCHAR wide[win32::kWideTextSize];
    const int units = win32::ToWideShown(text, length, wide, win32::kWideTextSize);
    SIZE extent = {};
    if (!::GetTextExtentPoint32W(win32::Real(dc), wide, units, &extent)) return 0;
    return MAKELONG(static_cast<WORD>(extent.cx), static_cast<WORD>(extent.cy));
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT length,
                const int* spacing) {
    ::RECT real;
    if (rect) real = win32::Real(*rect);
    // Spacing is given per byte, which a wide text cannot keep: the program passes none.
    WCHAR wide[win32::kWideTextSize];
    const int units = win32::ToWideShown(text, static_cast<int>(length), wide, win32::kWideTextSize);
    return ::ExtTextOutW(win32::Real(dc), x, y, options, rect ? &real : nullptr, wide,
                         static_cast<UINT>(units),
                         spacing && static_cast<UINT>(units) == length ? spacing : nullptr);
}

}  // namespace host
