// GDI on Linux: device contexts, fonts and text output as a recording. A
// device context holds what a real one holds for the calls the program
// makes (font, colours, alignment); text output is recorded with that state,
// and a paint's outputs are handed to the console presentation when the
// paint ends, which is how the meter's fill reaches the terminal.
//
// Subtle: fonts and device contexts are counted, so a test can see a font
// that was never deleted or a context that was never released; the
// device context's own font is a stock object that DeleteObject refuses.
#include <cstdio>
#include <deque>

#include "host/common/seam_state.h"
#include "host/posix/windows/gdi_record.h"
#include "host/posix/windows/user_model.h"

namespace host {
namespace posix {
namespace {

constexpr COLORREF kBlack = 0x00000000;
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr size_t kRecordLimit = 100000;  // a long run repaints the meter often: keep the record bounded

struct Font {
    bool alive;
    bool stock;
    LOGFONT logFont;
};

struct DeviceContext {
    bool alive;
    bool display;  // from CreateDC rather than BeginPaint
    HWND window;
    HGDIOBJ font;
    COLORREF background, foreground;
    UINT align;
    std::vector<gdi_record::TextOut> outputs;  // of this paint
};

struct GdiState {
    std::deque<Font> fonts;  // handle: slot + 1; slot 0 is the system font
    std::deque<DeviceContext> contexts;
    std::vector<gdi_record::TextOut> textOuts;
    std::vector<std::string> calls;
    int logPixelsY = gdi_record::kDefaultLogPixelsY;
    bool failCreateFont = false;
};

GdiState& Gdi() {
    static GdiState state;
    if (state.fonts.empty()) {
        Font system = {true, true, LOGFONT{}};
        std::snprintf(system.logFont.lfFaceName, LF_FACESIZE, "System");
        state.fonts.push_back(system);
    }
    return state;
}

HGDIOBJ SystemFont() { return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(1)); }

Font* FontOf(HGDIOBJ object) {
    const uintptr_t slot = reinterpret_cast<uintptr_t>(object);
    auto& fonts = Gdi().fonts;
    if (slot == 0 || slot > fonts.size() || !fonts[slot - 1].alive) return nullptr;
    return &fonts[slot - 1];
}

DeviceContext* ContextOf(HDC dc) {
    const uintptr_t slot = reinterpret_cast<uintptr_t>(dc);
    auto& contexts = Gdi().contexts;
    if (slot == 0 || slot > contexts.size() || !contexts[slot - 1].alive) return nullptr;
    return &contexts[slot - 1];
}

void Log(const std::string& line) {
    auto& calls = Gdi().calls;
    if (calls.size() >= kRecordLimit) calls.clear();
    calls.push_back(line);
}

std::string Hex(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", colour);
    return text;
}

// Released slots are used again, as Windows reuses its handles: a long run
// paints the meter tens of thousands of times.
HDC NewContext(bool display, HWND window) {
    DeviceContext c = {true, display, window, SystemFont(), kWhite, kBlack, 0, {}};
    auto& contexts = Gdi().contexts;
    for (size_t i = 0; i < contexts.size(); ++i) {
        if (contexts[i].alive) continue;
        contexts[i] = c;
        return reinterpret_cast<HDC>(static_cast<uintptr_t>(i + 1));
    }
    contexts.push_back(c);
    return reinterpret_cast<HDC>(static_cast<uintptr_t>(contexts.size()));
}

HFONT NewFont(const LOGFONT& logFont) {
    Font f = {true, false, logFont};
    f.logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    auto& fonts = Gdi().fonts;
    for (size_t i = 1; i < fonts.size(); ++i) {  // slot 0 is the system font
        if (fonts[i].alive) continue;
        fonts[i] = f;
        return reinterpret_cast<HFONT>(static_cast<uintptr_t>(i + 1));
    }
    fonts.push_back(f);
    return reinterpret_cast<HFONT>(static_cast<uintptr_t>(fonts.size()));
}

void ResetGdi() {
    GdiState& g = Gdi();
    g.textOuts.clear();
    g.calls.clear();
    g.logPixelsY = gdi_record::kDefaultLogPixelsY;
    g.failCreateFont = false;
}

struct RegisterReset {
    RegisterReset() { seam_internal::AddResetHook(ResetGdi); }
} registerReset;

}  // namespace

// Paint device contexts come from here (BeginPaint) and go back here (EndPaint).
HDC OpenPaintContext(HWND window) {
    Log("BeginPaint");
    return NewContext(false, window);
}

void ClosePaintContext(HDC dc) {
    Log("EndPaint");
    DeviceContext* c = ContextOf(dc);
    if (!c) return;
    if (!c->outputs.empty()) {
        // The first opaque output of a paint is the filled part of a bar.
        RECT client;
        GetClientRect(c->window, &client);
        const gdi_record::TextOut& first = c->outputs.front();
        ConsoleMeterPainted(c->window, first.hasRect ? first.rect.right - first.rect.left : 0, client.right,
                            first.text.c_str());
    }
    c->alive = false;
    c->outputs.clear();
}

namespace gdi_record {

const std::vector<TextOut>& TextOuts() { return Gdi().textOuts; }
const std::vector<std::string>& Calls() { return Gdi().calls; }

void Clear() {
    Gdi().textOuts.clear();
    Gdi().calls.clear();
}

int LiveFonts() {
    int live = 0;
    for (const Font& f : Gdi().fonts) live += f.alive && !f.stock;
    return live;
}

int LiveDeviceContexts() {
    int live = 0;
    for (const DeviceContext& c : Gdi().contexts) live += c.alive;
    return live;
}

void SetLogPixelsY(int dotsPerInch) { Gdi().logPixelsY = dotsPerInch; }
void FailCreateFont(bool fail) { Gdi().failCreateFont = fail; }

int CellHeight(int fontHeight) {
    if (fontHeight < 0) return (5 * -fontHeight + 2) / 4;
    return fontHeight ? fontHeight : kSystemFontCell;
}

}  // namespace gdi_record
}  // namespace posix

using posix::ContextOf;
using posix::FontOf;
using posix::Gdi;
using posix::Log;

HDC CreateDC(const char* driver, const char*, const char*, const void*) {
    Log(std::string("CreateDC ") + (driver ? driver : ""));
    return posix::NewContext(true, nullptr);
}

BOOL DeleteDC(HDC dc) {
    Log("DeleteDC");
    posix::DeviceContext* c = ContextOf(dc);
    if (!c || !c->display) return FALSE;
    c->alive = false;
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
    Log("GetDeviceCaps " + std::to_string(index));
    if (!ContextOf(dc)) return 0;
    return index == LOGPIXELSY ? Gdi().logPixelsY : 0;
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    Log(std::string("CreateFontIndirect ") + (font ? font->lfFaceName : "") + " " +
        std::to_string(font ? font->lfHeight : 0));
    if (!font || Gdi().failCreateFont) return nullptr;
    return posix::NewFont(*font);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Log("SelectObject font");
    posix::DeviceContext* c = ContextOf(dc);
    if (!c || !FontOf(object)) return nullptr;
    HGDIOBJ previous = c->font;
    c->font = object;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    Log("DeleteObject font");
    posix::Font* f = FontOf(object);
    if (!f || f->stock) return FALSE;
    f->alive = false;
    return TRUE;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    Log("SetBkColor " + posix::Hex(colour));
    posix::DeviceContext* c = ContextOf(dc);
    if (!c) return 0;
    const COLORREF previous = c->background;
    c->background = colour;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    Log("SetTextColor " + posix::Hex(colour));
    posix::DeviceContext* c = ContextOf(dc);
    if (!c) return 0;
    const COLORREF previous = c->foreground;
    c->foreground = colour;
    return previous;
}

UINT SetTextAlign(HDC dc, UINT align) {
    Log("SetTextAlign " + std::to_string(align));
    posix::DeviceContext* c = ContextOf(dc);
    if (!c) return 0;
    const UINT previous = c->align;
    c->align = align;
    return previous;
}

DWORD GetTextExtent(HDC dc, const char* text, int length) {
    Log(std::string("GetTextExtent ") + std::string(text ? text : "", text && length > 0 ? length : 0));
    posix::DeviceContext* c = ContextOf(dc);
    const posix::Font* f = c ? FontOf(c->font) : nullptr;
    if (!f || length < 0) return 0;
    const int cell = f->stock ? posix::gdi_record::kSystemFontCell
                              : posix::gdi_record::CellHeight(f->logFont.lfHeight);
    const int width = length * (cell / 2 > 0 ? cell / 2 : 1);
    return static_cast<DWORD>((width & 0xFFFF) | (cell << 16));
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT length,
                const int*) {
    Log("ExtTextOut");
    posix::DeviceContext* c = ContextOf(dc);
    if (!c) return FALSE;
    const posix::Font* f = FontOf(c->font);
    posix::gdi_record::TextOut out;
    out.window = c->window;
    out.x = x;
    out.y = y;
    out.options = options;
    out.hasRect = rect != nullptr;
    out.rect = rect ? *rect : RECT{0, 0, 0, 0};
    out.text.assign(text ? text : "", text ? length : 0);
    out.background = c->background;
    out.foreground = c->foreground;
    out.align = c->align;
    out.faceName = f ? f->logFont.lfFaceName : "";
    out.fontHeight = f && !f->stock ? f->logFont.lfHeight : 0;
    auto& record = Gdi().textOuts;
    if (record.size() >= posix::kRecordLimit) record.clear();
    record.push_back(out);
    if (!c->display) c->outputs.push_back(out);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    posix::Window* w = posix::WindowOf(window);
    if (!w || !paint) return nullptr;
    paint->fErase = w->eraseRequested;
    GetClientRect(window, &paint->rcPaint);
    posix::Validate(window);
    paint->hdc = posix::OpenPaintContext(window);
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    posix::ClosePaintContext(paint->hdc);
    return TRUE;
}

}  // namespace host
