// Reads a Windows 3.x dialog template: a header (style, control count,
// position and size, menu, class, caption, and with DS_SETFONT the point size
// and face name) followed by the controls, each with position, size, id,
// style, class, text and a counted block of creation data. Little-endian, no
// padding, strings ANSI and NUL-terminated.
//
// Relies on nothing but the bytes. Subtle: a menu, class or text may be an
// ordinal (0xFF and two bytes) rather than a string; the class of a control
// is usually one byte 0x80..0x85 naming a predefined class. Every read is
// checked against the end, so a truncated template is refused instead of
// read past.
#include "host/common/dialog_template.h"

namespace host {
namespace tmpl {
namespace {

constexpr BYTE kOrdinalMark = 0xFF;     // 0xFF then a 2-byte ordinal
constexpr BYTE kFirstClassAtom = 0x80;  // one-byte classes 0x80..0x85
const char* const kPredefinedClasses[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
constexpr int kPredefinedClassCount = 6;

struct Reader {
    const BYTE* at;
    const BYTE* end;
    bool ok;
};

WORD ReadWord(Reader* r) {
    if (!r->ok || r->end - r->at < 2) {
        r->ok = false;
        return 0;
    }
    WORD value = WORD(r->at[0] | (r->at[1] << 8));
    r->at += 2;
    return value;
}

DWORD ReadDword(Reader* r) {
    DWORD low = ReadWord(r);
    DWORD high = ReadWord(r);
    return low | (high << 16);
}

BYTE ReadByte(Reader* r) {
    if (!r->ok || r->at >= r->end) {
        r->ok = false;
        return 0;
    }
    return *r->at++;
}

// Copies a NUL-terminated string into out (cut to size - 1 characters); the
// whole string is consumed either way.
void ReadString(Reader* r, char* out, size_t size) {
    size_t length = 0;
    for (;;) {
        BYTE c = ReadByte(r);
        if (!r->ok || c == 0) break;
        if (out && length + 1 < size) out[length++] = char(c);
    }
    if (out) out[length] = 0;
}

// A string or an ordinal. An ordinal leaves out empty: nothing the program
// shows is named by number.
void ReadStringOrOrdinal(Reader* r, char* out, size_t size) {
    if (r->ok && r->at < r->end && *r->at == kOrdinalMark) {
        r->at++;
        ReadWord(r);
        if (out) out[0] = 0;
        return;
    }
    ReadString(r, out, size);
}

void CopyName(const char* from, char* out, size_t size) {
    size_t i = 0;
    for (; from[i] && i + 1 < size; i++) out[i] = from[i];
    out[i] = 0;
}

void ReadClass(Reader* r, char* out, size_t size) {
    if (r->ok && r->at < r->end && *r->at >= kFirstClassAtom && *r->at != kOrdinalMark) {
        int atom = *r->at++ - kFirstClassAtom;
        if (atom >= kPredefinedClassCount) {
            r->ok = false;  // no class by that number
            return;
        }
        CopyName(kPredefinedClasses[atom], out, size);
        return;
    }
    ReadStringOrOrdinal(r, out, size);
}

bool ReadControl(Reader* r, ControlTemplate* c) {
    c->x = short(ReadWord(r));
    c->y = short(ReadWord(r));
    c->cx = short(ReadWord(r));
    c->cy = short(ReadWord(r));
    c->id = ReadWord(r);
    c->style = ReadDword(r);
    ReadClass(r, c->className, sizeof c->className);
    ReadStringOrOrdinal(r, c->text, sizeof c->text);
    BYTE extra = ReadByte(r);
    if (!r->ok || size_t(r->end - r->at) < extra) return false;
    r->at += extra;
    return true;
}

}  // namespace

bool ParseDialogTemplate(const BYTE* bytes, size_t size, DialogTemplate* out) {
    if (!bytes || !out) return false;
    Reader r = {bytes, bytes + size, true};
    out->style = ReadDword(&r);
    int count = ReadByte(&r);
    out->x = short(ReadWord(&r));
    out->y = short(ReadWord(&r));
    out->cx = short(ReadWord(&r));
    out->cy = short(ReadWord(&r));
    ReadStringOrOrdinal(&r, nullptr, 0);  // menu: the program's dialog has none
    ReadStringOrOrdinal(&r, nullptr, 0);  // class: the default dialog class
    ReadString(&r, out->caption, sizeof out->caption);
    out->pointSize = 0;
    out->faceName[0] = 0;
    if (out->style & DS_SETFONT) {
        out->pointSize = ReadWord(&r);
        ReadString(&r, out->faceName, sizeof out->faceName);
    }
    if (!r.ok || count > kMaxControls) return false;
    out->controlCount = count;
    for (int i = 0; i < count; i++)
        if (!ReadControl(&r, &out->controls[i])) return false;
    return r.ok;
}

}  // namespace tmpl
}  // namespace host
