// The test side of the Linux GDI model: what was painted, call by call. Each
// text output is kept with the device context's state at that moment (colours,
// alignment, font), which is what a person would see; the plain call log
// shows the order of everything else.
//
// Text metrics of the model: a font of height h < 0 (character height) has a
// cell of (5 * -h + 2) / 4 pixels, one of h > 0 a cell of h pixels, and the
// device context's own font (the system font) a cell of 16; every character
// is half a cell wide (at least 1 pixel).
#pragma once
#include <string>
#include <vector>

#include "host/gdi.h"
#include "host/types.h"

namespace host {
namespace posix {
namespace gdi_record {

constexpr int kDefaultLogPixelsY = 96;
constexpr int kSystemFontCell = 16;

struct TextOut {
    HWND window;  // 0 for a device context without a window
    int x, y;
    UINT options;
    bool hasRect;
    RECT rect;
    std::string text;
    COLORREF background, foreground;
    UINT align;
    std::string faceName;  // of the selected font; "System" for the context's own
    int fontHeight;        // lfHeight of the selected font; 0 for the system font
};

const std::vector<TextOut>& TextOuts();
// One line per call: "BeginPaint", "CreateDC DISPLAY", "GetDeviceCaps 90",
// "CreateFontIndirect Helv -8", "SelectObject font", "DeleteObject font",
// "SetBkColor 00ffffff", "SetTextColor 00800000", "SetTextAlign 6",
// "GetTextExtent X", "ExtTextOut", "EndPaint", "DeleteDC".
const std::vector<std::string>& Calls();
void Clear();
// Fonts made by CreateFontIndirect and not yet deleted; device contexts not
// yet released (DeleteDC or EndPaint).
int LiveFonts();
int LiveDeviceContexts();
// The display's LOGPIXELSY (kDefaultLogPixelsY until set).
void SetLogPixelsY(int dotsPerInch);
// CreateFontIndirect answers 0.
void FailCreateFont(bool fail);
// The cell height of a font of this height (the metrics above).
int CellHeight(int fontHeight);

}  // namespace gdi_record
}  // namespace posix
}  // namespace host
