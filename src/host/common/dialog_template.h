// The Windows 3.x dialog template (the in-memory form with DS_SETFONT) read
// into plain fields. Both hosts start from it: the Linux USER model creates its
// windows from the result, the Win32 host converts it to the Win32 layout.
//
// Subtle: the parser never allocates (it goes into the small Windows stub),
// so everything lives in fixed arrays; a string longer than its field is cut,
// never written past, and a template that ends early or holds more controls
// than the array is refused as a whole.
#pragma once
#include <cstddef>

#include "host/types.h"

namespace host {
namespace tmpl {

constexpr int kMaxControls = 16;  // the program's own dialog has 13
constexpr size_t kClassNameSize = 32;
constexpr size_t kTextSize = 256;
constexpr size_t kFaceNameSize = 32;  // LF_FACESIZE
constexpr DWORD DS_SETFONT = 0x40;    // the header carries point size and face name

struct ControlTemplate {
    int x, y, cx, cy;  // dialog units
    WORD id;
    DWORD style;
    char className[kClassNameSize];  // "BUTTON", "EDIT", ... or the template's string
    char text[kTextSize];            // code page 1252; an ordinal text reads as ""
};

struct DialogTemplate {
    DWORD style;
    int x, y, cx, cy;
    char caption[kTextSize];
    WORD pointSize;                // 0 without DS_SETFONT
    char faceName[kFaceNameSize];  // "" without DS_SETFONT
    int controlCount;
    ControlTemplate controls[kMaxControls];
};

// False when the bytes are not a complete template of at most kMaxControls
// controls; *out is then unspecified.
bool ParseDialogTemplate(const BYTE* bytes, size_t size, DialogTemplate* out);

}  // namespace tmpl
}  // namespace host
