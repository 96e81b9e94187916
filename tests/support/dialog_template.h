// Windows 3.x dialog templates in their in-memory form, as the hosts' dialog
// managers take them: the header (style, control count, place and size, an
// empty menu and class, the caption, and the font when the style asks for
// one), then each control (place and size, id, style, class by atom or by
// name, text, no creation data). And the program's own main dialog.
#pragma once
#include <cstdint>
#include <vector>

namespace test {

struct TemplateHeader {
    uint32_t style;
    int x, y, cx, cy;
    const char* caption;  // ANSI
    uint16_t points;      // with DS_SETFONT only
    const char* face;
};

struct TemplateControl {
    int x, y, cx, cy;
    uint16_t id;
    uint32_t style;
    uint8_t atom;           // 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC; 0 = by className
    const char* className;  // when atom is 0
    const char* text;       // ANSI
};

std::vector<uint8_t> DialogTemplateBytes(const TemplateHeader& header,
                                         const std::vector<TemplateControl>& controls);

// The main dialog's 356-byte template, as the catalogue generator writes it
// from the dialog's one table (tools/gen_catalogue.py, at build time).
std::vector<uint8_t> MainDialogTemplate();

}  // namespace test
