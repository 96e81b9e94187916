// The Meter control: a horizontal bar filled up to position / range, with
// the progress text centred on it, the filled part in inverse colours. Range
// and position live in the window's extra bytes; text and font are made
// afresh at every paint.
//
// Relies on FormatProgressText for the text. Subtle: the two halves are
// drawn as two clipped, opaque text outputs of the same centred text, each
// with its own rectangle, so together they cover the client area without an
// erase, and where the text crosses the split its colours invert. The set
// messages paint at once (UpdateWindow), because during a run the message
// loop is the run's own pump.
//
// A paint that would draw the very pixels that are on the screen is left
// out: during a run the meter is set and invalidated every 64 KB, while what
// it shows changes once per percent (or per member's name). The paints the
// program asks for never erase; the system asks for erasing whenever the
// pixels went (the meter shown, uncovered, resized, its colours changed), so
// a paint without erasing whose picture equals the last one drawn has the
// right pixels before it starts.
#include "ui/meter.h"

#include "host/host.h"
#include "ui/controls.h"
#include "ui/dialog.h"

using namespace host;

namespace {

const char kMeterClassName[] = "Meter";
const char kMeterFaceName[] = "Helv";
constexpr int kMeterExtraBytes = 4;  // two words: range and position
constexpr int kRangeOffset = 0;
constexpr int kPositionOffset = 2;
constexpr WPARAM kInitialRange = 100;  // a new meter shows half its width filled
constexpr WPARAM kInitialPosition = 50;
constexpr int kMeterPointSize = 6;  // character height of the meter's font
constexpr int kPointsPerInch = 72;
constexpr int kMeterTextSize = 100;

// Everything that decides the meter's pixels, as its last full paint drew it.
struct MeterPicture {
    HWND window;  // 0: nothing drawn yet
    unsigned range, position;
    RECT client;
    COLORREF highlight, highlightText;
    int fontHeight;  // 0: drawn in the context's own font
    char text[kMeterTextSize];
};
MeterPicture lastPicture;

bool SameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool SamePicture(const MeterPicture& a, const MeterPicture& b) {
    return a.window == b.window && a.range == b.range && a.position == b.position &&
           a.client.left == b.client.left && a.client.top == b.client.top &&
           a.client.right == b.client.right && a.client.bottom == b.client.bottom &&
           a.highlight == b.highlight && a.highlightText == b.highlightText && a.fontHeight == b.fontHeight &&
           SameText(a.text, b.text);
}

// The meter font for the display as it is now; its height goes to *height
// when asked for.
HFONT CreateMeterFont(int* height) {
    LOGFONT logFont = {};
    HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // The character height of a 6-point font, negative as LOGFONT wants it
    // (signed 16-bit division, toward zero).
    logFont.lfHeight = static_cast<int16_t>(GetDeviceCaps(display, LOGPIXELSY) * kMeterPointSize) /
                       static_cast<int16_t>(-kPointsPerInch);
    for (int i = 0; kMeterFaceName[i]; ++i) logFont.lfFaceName[i] = kMeterFaceName[i];
    HFONT meterFont = CreateFontIndirect(&logFont);
    DeleteDC(display);
    if (height) *height = logFont.lfHeight;
    return meterFont;
}

// The picture that a paint would draw now.
MeterPicture PictureNow(HWND window) {
    MeterPicture picture = {};
    picture.window = window;
    picture.range = static_cast<unsigned>(SendMessage(window, MTR_GETRANGE, 0, 0));
    picture.position = static_cast<unsigned>(SendMessage(window, MTR_GETPOS, 0, 0));
    if (picture.range == 0) {
        picture.range = 1;
        picture.position = 0;
    }
    FormatProgressText(picture.text, kMeterTextSize);
    GetClientRect(window, &picture.client);
    picture.highlight = GetSysColor(COLOR_HIGHLIGHT);
    picture.highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    // The font it would draw in (the host keeps it, so that making it again
    // costs little).
    if (HFONT probe = CreateMeterFont(&picture.fontHeight))
        DeleteObject(probe);
    else
        picture.fontHeight = 0;
    return picture;
}

// A set that leaves the picture as the screen shows it has nothing to
// repaint; a part of the meter that is waiting for a paint meanwhile gets
// it from the run's next pump, as any paint not forced by a set does.
void SetMeterWord(HWND window, int offset, WPARAM value) {
    SetWindowWord(window, offset, static_cast<WORD>(value));
    if (SamePicture(PictureNow(window), lastPicture)) return;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// The text origin: centred horizontally, a quarter of the free height down.
// A control lower than its text gets the top edge rather than a wrapped-around
// unsigned position.
void TextOrigin(HDC dc, const RECT& client, int* x, int* y) {
    *x = static_cast<int16_t>(client.right) / 2;
    const int textHeight = static_cast<int>(GetTextExtent(dc, "X", 1) >> 16);
    const int freeHeight = client.bottom - textHeight;
    *y = freeHeight > 0 ? static_cast<int>(static_cast<unsigned>(freeHeight) / 4) : 0;
}

// Text colour becomes the background colour, background the text colour
// that this replaced; returns the new background colour.
COLORREF ExchangeColours(HDC dc, COLORREF background) {
    const COLORREF replaced = SetTextColor(dc, background);
    SetBkColor(dc, replaced);
    return replaced;
}

void PaintMeter(HWND window) {
    const MeterPicture picture = PictureNow(window);
    const unsigned range = picture.range, position = picture.position;
    const char* text = picture.text;

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!paint.fErase && SamePicture(picture, lastPicture)) {
        EndPaint(window, &paint);
        return;
    }
    lastPicture = picture;
    HFONT previous = SelectMeterFont(dc, nullptr, 1);
    COLORREF background = GetSysColor(COLOR_HIGHLIGHTTEXT);
    SetBkColor(dc, background);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextAlign(dc, TA_CENTER);
    background = ExchangeColours(dc, background);  // the filled part: highlight-text colour on highlight

    RECT client;
    GetClientRect(window, &client);
    const unsigned width = static_cast<unsigned>(client.right);
    const int split = static_cast<int>(static_cast<uint32_t>(position) * width / range);
    RECT part = {0, 0, split, client.bottom};
    const UINT length = static_cast<UINT>(lstrlen(text));
    int x, y;
    TextOrigin(dc, client, &x, &y);
    ExtTextOut(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &part, text, length, nullptr);

    part.left = split;
    part.right = client.right;
    ExchangeColours(dc, background);  // the rest: highlight on highlight-text colour
    TextOrigin(dc, client, &x, &y);
    ExtTextOut(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &part, text, length, nullptr);

    SelectMeterFont(dc, previous, 0);
    EndPaint(window, &paint);
}

}  // namespace

void RegisterMeterClass(HINSTANCE instance) {
    WNDCLASS meterClass = {};
    meterClass.style = CS_HREDRAW | CS_VREDRAW;
    meterClass.lpfnWndProc = MeterWndProc;
    meterClass.cbClsExtra = 0;
    meterClass.cbWndExtra = kMeterExtraBytes;
    meterClass.hInstance = instance;
    meterClass.hIcon = nullptr;
    meterClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    meterClass.hbrBackground = nullptr;  // the control paints all of its client area itself
    meterClass.lpszMenuName = nullptr;
    meterClass.lpszClassName = kMeterClassName;
    RegisterClass(&meterClass);
}

LRESULT MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            if (lastPicture.window == window) lastPicture = MeterPicture();  // a handle used again
            SendMessage(window, MTR_SETRANGE, kInitialRange, 0);
            SendMessage(window, MTR_SETPOS, kInitialPosition, 0);
            return 0;
        case WM_PAINT:
            PaintMeter(window);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case MTR_SETRANGE:
            SetMeterWord(window, kRangeOffset, wParam);
            return 0;
        case MTR_GETRANGE:
            return GetWindowWord(window, kRangeOffset);
        case MTR_SETPOS:
            SetMeterWord(window, kPositionOffset, wParam);
            return 0;
        case MTR_GETPOS:
            return GetWindowWord(window, kPositionOffset);
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

HFONT SelectMeterFont(HDC dc, HFONT font, uint16_t select) {
    if (!select) {
        if (!font) return nullptr;  // the meter font was never selected
        HGDIOBJ displaced = SelectObject(dc, font);
        if (displaced) DeleteObject(displaced);
        return nullptr;
    }
    HFONT meterFont = CreateMeterFont(nullptr);
    if (!meterFont) return nullptr;
    return static_cast<HFONT>(SelectObject(dc, meterFont));
}
