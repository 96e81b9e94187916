// The main dialog's template, written out from the dialog's table in the
// Windows 3.x layout (DS_SETFONT), so the tests see exactly the controls,
// styles, classes and texts the program's own template holds.
#include <string>
#include <vector>

#include "main_template.h"

using namespace host;

namespace {

struct Control {
    int x, y, cx, cy;
    WORD id;
    DWORD style;
    BYTE atom;  // 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC; 0 = the class name below
    const char* className;
    const char* text;  // ANSI
};

const Control kControls[] = {
    {6, 6, 200, 19, 101, 0x50020000, 0x82, nullptr, ""},
    {6, 27, 74, 8, 105, 0x50020000, 0x82, nullptr, "Unzip-&Verzeichnis:"},
    {6, 39, 198, 12, 106, 0x50810080, 0x81, nullptr, ""},
    {6, 56, 161, 10, 102, 0x50010003, 0x80, nullptr,
     "Dateien ohne Nachfrage &\xDC"
     "berschreiben"},
    {6, 70, 166, 10, 111, 0x50010003, 0x80, nullptr, ""},
    {210, 6, 54, 14, 1, 0x50010001, 0x80, nullptr, "&Unzip"},
    {210, 24, 54, 14, 113, 0x50010000, 0x80, nullptr, "&Kelvor starten"},
    {210, 42, 54, 14, 2, 0x50010000, 0x80, nullptr,
     "Sch&lie\xDF"
     "en"},
    {210, 78, 54, 14, 104, 0x50010000, 0x80, nullptr, "&Hilfe"},
    {210, 60, 54, 14, 112, 0x50010000, 0x80, nullptr, "&Info"},
    {5, 82, 199, 8, 103, 0x50020000, 0x82, nullptr, ""},
    {0, 100, 270, 8, 109, 0x50020001, 0x82, nullptr, ""},
    {6, 98, 252, 12, 201, 0x50800000, 0, "meter", ""},
};

void Word(std::vector<BYTE>* out, unsigned value) {
    out->push_back(static_cast<BYTE>(value));
    out->push_back(static_cast<BYTE>(value >> 8));
}

void Dword(std::vector<BYTE>* out, DWORD value) {
    Word(out, value & 0xFFFF);
    Word(out, value >> 16);
}

void String(std::vector<BYTE>* out, const char* text) {
    for (const char* p = text; *p; ++p) out->push_back(static_cast<BYTE>(*p));
    out->push_back(0);
}

}  // namespace

std::vector<BYTE> MainDialogTemplate() {
    std::vector<BYTE> t;
    Dword(&t, 0x90C800C4);
    t.push_back(static_cast<BYTE>(sizeof kControls / sizeof kControls[0]));
    Word(&t, 43);
    Word(&t, 29);
    Word(&t, 270);
    Word(&t, 114);
    String(&t, "");  // menu
    String(&t, "");  // class
    String(&t, "");  // caption
    Word(&t, 8);
    String(&t, "MS Sans Serif");
    for (const Control& c : kControls) {
        Word(&t, c.x);
        Word(&t, c.y);
        Word(&t, c.cx);
        Word(&t, c.cy);
        Word(&t, c.id);
        Dword(&t, c.style);
        if (c.atom)
            t.push_back(c.atom);
        else
            String(&t, c.className);
        String(&t, c.text);
        t.push_back(0);  // no creation data
    }
    return t;
}
