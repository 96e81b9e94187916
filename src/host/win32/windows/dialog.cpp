// DialogBoxIndirect on Win32: the program's Windows 3.x template is read by
// the shared parser (common/dialog_template.cpp) and rebuilt in the Win32
// layout (DLGTEMPLATE), whose strings are UTF-16 and whose controls start on
// 4-byte boundaries; DialogBoxIndirectParamW then runs the dialog modally
// with a stdcall trampoline in front of our dialog procedure.
//
// Subtle points:
// - Our procedure travels to the trampoline as the dialog's creation
//   parameter and is kept in the dialog's DWLP_USER slot from WM_INITDIALOG
//   on; the few messages before it (WM_SETFONT) get the default handling.
//   Our procedure sees WM_INITDIALOG with lParam 0, as DialogBoxIndirect of
//   Windows 3.x passed it.
// - The one-byte classes of the old template become the system's atoms;
//   a class given by name (the meter's "meter") stays a name, which Win32
//   compares without regard to case, as Windows 3.x did.
// - The template's strings are code page 1252, as Windows 3.x wrote them;
//   they become UTF-16 by our own table, never by the system's ANSI page,
//   which differs from one Windows to the next.
// - The template asks for "MS Sans Serif", a raster font with Western
//   letters only: on a Japanese Windows it shows nothing but boxes, and it
//   cannot show a member's name in most scripts anywhere. The dialog gets
//   "MS Shell Dlg" instead, the name every Windows maps to its own dialog
//   font with font linking for the scripts that font lacks, at the
//   template's size.
// - The parsed and the Win32 template live on the stack only while the
//   dialog is created: the system does not keep them.
#include "host/common/codepages.h"
#include "host/win32/win32.h"

namespace host {

namespace {

// Room for the largest template the parser can deliver: every control with
// a full class name and text in UTF-16.
constexpr size_t kTemplateUnits = 64 + tmpl::kTextSize + tmpl::kFaceNameSize +
                                  tmpl::kMaxControls * (16 + tmpl::kClassNameSize + tmpl::kTextSize + 4);

constexpr WORD kOrdinalMark = 0xFFFF;  // an atom or ordinal follows

struct Atom {
    const char* name;
    WORD atom;
};
const Atom kAtoms[] = {{"BUTTON", 0x0080},  {"EDIT", 0x0081},      {"STATIC", 0x0082},
                       {"LISTBOX", 0x0083}, {"SCROLLBAR", 0x0084}, {"COMBOBOX", 0x0085}};

struct Builder {
    WORD* units;
    size_t count;
    bool full;
};

void Put(Builder* b, WORD unit) {
    if (b->count < kTemplateUnits)
        b->units[b->count++] = unit;
    else
        b->full = true;
}

void PutDword(Builder* b, DWORD value) {
    Put(b, LOWORD(value));
    Put(b, HIWORD(value));
}

constexpr char kDialogFace[] = "MS Shell Dlg";  // the system's dialog font on every Windows

// A string of code page 1252 as UTF-16 with its terminator.
void PutString(Builder* b, const char* text) {
    for (const BYTE* p = reinterpret_cast<const BYTE*>(text); *p; ++p) Put(b, codepage::kAnsiToUnicode[*p]);
    Put(b, 0);
}

void AlignDword(Builder* b) {
    if (b->count % 2 != 0) Put(b, 0);
}

void PutClass(Builder* b, const char* className) {
    for (const Atom& a : kAtoms) {
        if (lstrcmpi(a.name, className) == 0) {
            Put(b, kOrdinalMark);
            Put(b, a.atom);
            return;
        }
    }
    PutString(b, className);
}

bool Build(const tmpl::DialogTemplate& d, Builder* b) {
    PutDword(b, d.style);
    PutDword(b, 0);  // extended style
    Put(b, static_cast<WORD>(d.controlCount));
    Put(b, static_cast<WORD>(d.x));
    Put(b, static_cast<WORD>(d.y));
    Put(b, static_cast<WORD>(d.cx));
    Put(b, static_cast<WORD>(d.cy));
    Put(b, 0);  // no menu
    Put(b, 0);  // the default dialog class
    PutString(b, d.caption);
    if (d.style & DS_SETFONT) {
        Put(b, d.pointSize);
        PutString(b, kDialogFace);
    }
    for (int i = 0; i < d.controlCount; ++i) {
        const tmpl::ControlTemplate& c = d.controls[i];
        AlignDword(b);
        PutDword(b, c.style);
        PutDword(b, 0);  // extended style
        Put(b, static_cast<WORD>(c.x));
        Put(b, static_cast<WORD>(c.y));
        Put(b, static_cast<WORD>(c.cx));
        Put(b, static_cast<WORD>(c.cy));
        Put(b, c.id);
        PutClass(b, c.className);
        PutString(b, c.text);
        Put(b, 0);  // no creation data
    }
    return !b->full;
}

INT_PTR CALLBACK DialogTrampoline(::HWND dialog, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
    DLGPROC procedure;
    if (message == WM_INITDIALOG) {
        procedure = reinterpret_cast<DLGPROC>(lParam);
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        lParam = 0;
    } else {
        procedure = reinterpret_cast<DLGPROC>(::GetWindowLongPtrW(dialog, DWLP_USER));
    }
    if (!procedure) return FALSE;
    return procedure(win32::Ours(dialog), message, win32::AsWindows3Parameter(message, wParam), lParam);
}

}  // namespace

int DialogBoxIndirect(HINSTANCE instance, HGLOBAL dialogTemplate, HWND owner, DLGPROC procedure) {
    const BYTE* bytes = static_cast<const BYTE*>(::GlobalLock(dialogTemplate));
    if (!bytes) return -1;
    tmpl::DialogTemplate parsed;
    const bool parsedWell = tmpl::ParseDialogTemplate(bytes, ::GlobalSize(dialogTemplate), &parsed);
    ::GlobalUnlock(dialogTemplate);
    if (!parsedWell) return -1;

    alignas(4) WORD units[kTemplateUnits];
    Builder builder = {units, 0, false};
    if (!Build(parsed, &builder)) return -1;

    ::HINSTANCE module = instance ? win32::Real(instance) : ::GetModuleHandleW(nullptr);
    return static_cast<int>(::DialogBoxIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(units),
                                                      win32::Real(owner), DialogTrampoline,
                                                      reinterpret_cast<LPARAM>(procedure)));
}

}  // namespace host
