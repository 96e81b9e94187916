// Dialogs on Linux: DialogBoxIndirect builds the dialog and its controls
// from the Windows 3.x template, runs WM_INITDIALOG and then the modal loop;
// the loop's dialog manager turns Enter, Escape and mnemonic characters into
// the button presses they stand for, and the console presentation supplies
// those keys from standard input whenever the queue is empty.
//
// Relies on the shared template parser (host/common/dialog_template.h).
// Subtle: at the end of the input the loop posts IDCANCEL, as Escape would;
// should the dialog procedure not close on it, the loop ends the dialog
// itself at the next idle moment, so that nothing waits on a closed input.
#include "host/charset.h"
#include "host/common/dialog_template.h"
#include "host/kernel.h"
#include "host/posix/terminal/interrupt.h"
#include "host/posix/windows/user_model.h"
#include "host/posix/windows/user_test.h"

namespace host {
namespace posix {
namespace {

constexpr size_t kTemplateLimit = 0xFFFF;  // a template never spans more than one 64 KiB segment
constexpr int kBaseUnitX = 6;              // pixels per 4 horizontal dialog units (8 pt MS Sans Serif)
constexpr int kBaseUnitY = 13;             // pixels per 8 vertical dialog units

int UnitsToPixelsX(int units) { return units * kBaseUnitX / 4; }
int UnitsToPixelsY(int units) { return units * kBaseUnitY / 8; }

// The template's texts are code page 1252, as Windows 3.x wrote them; the
// windows hold the program's UTF-8.
constexpr size_t kUtf8TextSize = 3 * tmpl::kTextSize;  // a 1252 character takes at most 3 bytes

HWND CreateFromTemplate(const tmpl::DialogTemplate& t, DLGPROC procedure) {
    HWND dialog = CreateDialogWindow(t.style, UnitsToPixelsX(t.x), UnitsToPixelsY(t.y), UnitsToPixelsX(t.cx),
                                     UnitsToPixelsY(t.cy), procedure);
    char text[kUtf8TextSize];
    LegacyToUtf8(LegacySet::kAnsi1252, t.caption, text, sizeof text);
    WindowOf(dialog)->text = text;
    for (int i = 0; i < t.controlCount; ++i) {
        const tmpl::ControlTemplate& c = t.controls[i];
        LegacyToUtf8(LegacySet::kAnsi1252, c.text, text, sizeof text);
        // A control whose class is not registered is left out, and the dialog
        // carries on without it.
        CreateModelWindow(c.className, text, c.style, UnitsToPixelsX(c.x), UnitsToPixelsY(c.y),
                          UnitsToPixelsX(c.cx), UnitsToPixelsY(c.cy), dialog, c.id);
    }
    return dialog;
}

HWND FirstTabStop(HWND dialog) {
    for (HWND child : ChildrenOf(dialog)) {
        const Window* c = WindowOf(child);
        if ((c->style & WS_TABSTOP) && c->enabled && c->visible) return child;
    }
    return nullptr;
}

// Builds, initialises and shows the dialog; 0 for a template that does not parse.
HWND OpenDialog(const BYTE* bytes, size_t size, DLGPROC procedure) {
    static tmpl::DialogTemplate t;  // 5 KB; one dialog is opened at a time
    if (!bytes || !tmpl::ParseDialogTemplate(bytes, size, &t)) return nullptr;
    HWND dialog = CreateFromTemplate(t, procedure);
    HWND focus = FirstTabStop(dialog);
    if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), 0)) {
        if (Window* d = WindowOf(dialog)) d->focus = focus;
    }
    Window* d = WindowOf(dialog);
    if (d && !d->ended && (t.style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

void PressMnemonic(HWND dialog, uint32_t key) {
    HWND target = FindMnemonic(dialog, key);
    Window* t = WindowOf(target);
    if (!t) return;
    if (t->kind == WindowKind::Button) {
        WindowOf(dialog)->focus = target;
        ClickButton(target);
        return;
    }
    // A label hands the focus to the control that follows it.
    std::vector<HWND> children = ChildrenOf(dialog);
    for (size_t i = 0; i + 1 < children.size(); ++i)
        if (children[i] == target) WindowOf(dialog)->focus = children[i + 1];
}

// What IsDialogMessage does for the keys the console sends. True when the
// message was the dialog manager's.
bool DialogManagerTakes(HWND dialog, const MSG& m) {
    if (!m.hwnd || (m.hwnd != dialog && GetParent(m.hwnd) != dialog)) return false;
    if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN) {
        const int id = DefaultButtonId(dialog);
        HWND button = GetDlgItem(dialog, id);
        const Window* b = WindowOf(button);
        if (b && (!b->enabled || !IsShown(button))) return true;  // Windows only beeps
        SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(button));
        return true;
    }
    if (m.message == WM_KEYDOWN &&
        (m.wParam == VK_ESCAPE || m.wParam == VK_CANCEL)) {  // Ctrl+Break as Escape
        SendMessage(dialog, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return true;
    }
    if (m.message == WM_CHAR) {
        PressMnemonic(dialog, static_cast<uint32_t>(m.wParam));
        return true;
    }
    return false;
}

bool Ended(HWND dialog) {
    const Window* d = WindowOf(dialog);
    return !d || d->ended;
}

// One queued message through the dialog manager; false when there was none.
bool HandleOne(HWND dialog) {
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) return false;
    if (!DialogManagerTakes(dialog, m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return true;
}

// The capital of a letter of the scripts a mnemonic is likely to use.
uint32_t UpperLetter(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;     // Latin-1's accented letters
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;  // Greek
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;                // Cyrillic
    return c;
}

}  // namespace

HWND FindMnemonic(HWND dialog, uint32_t key) {
    for (HWND child : ChildrenOf(dialog)) {
        const Window* c = WindowOf(child);
        const uint32_t m = MnemonicOf(c->text);
        if (m && UpperLetter(m) == UpperLetter(key) && c->visible && c->enabled) return child;
    }
    return nullptr;
}

HWND CreateDialogForTest(const BYTE* dialogTemplate, size_t size, DLGPROC procedure) {
    return OpenDialog(dialogTemplate, size, procedure);
}

void PumpForTest(HWND dialog) {
    while (!Ended(dialog) && HandleOne(dialog)) {
    }
}

bool DialogEndedForTest(HWND dialog, int* result) {
    const Window* d = WindowOf(dialog);
    if (!d || !d->ended) return false;
    if (result) *result = d->result;
    return true;
}

HWND CreateWindowForTest(const char* className, DWORD style, int cx, int cy) {
    return CreateModelWindow(className, "", style | WS_VISIBLE, 0, 0, cx, cy, nullptr, 0);
}

void DestroyWindowForTest(HWND window) { DestroyModelWindow(window); }

WindowSnapshot SnapshotOf(HWND window) {
    WindowSnapshot s = {};
    const Window* w = WindowOf(window);
    if (!w) return s;
    s.exists = true;
    s.visible = w->visible;
    s.enabled = w->enabled;
    s.style = w->style;
    s.text = w->text;
    s.check = w->check;
    s.textLimit = w->textLimit;
    GetWindowRect(window, &s.rect);
    s.focus = w->focus;
    return s;
}

}  // namespace posix

int DialogBoxIndirect(HINSTANCE, HGLOBAL dialogTemplate, HWND, DLGPROC procedure) {
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(dialogTemplate));
    HWND dialog = posix::OpenDialog(bytes, posix::kTemplateLimit, procedure);
    GlobalUnlock(dialogTemplate);
    if (!dialog) return -1;

    posix::ConsoleBeginDialog(dialog);
    bool inputEnded = false;
    while (!posix::Ended(dialog)) {
        if (posix::HandleOne(dialog)) continue;
        if (inputEnded) {
            EndDialog(dialog, IDCANCEL);  // the procedure did not close on IDCANCEL
            break;
        }
        if (!posix::ConsoleIdle(dialog, posix::MillisecondsToNextTimer())) {
            inputEnded = true;  // the end of the input closes the dialog as Escape would
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    }
    int result = -1;
    posix::DialogEndedForTest(dialog, &result);
    posix::ConsoleEndDialog(dialog);
    posix::DestroyModelWindow(dialog);
    return result;
}

BOOL EndDialog(HWND dialog, int result) {
    posix::Window* d = posix::WindowOf(dialog);
    if (!d || d->kind != posix::WindowKind::Dialog) return FALSE;
    d->ended = true;
    d->result = result;
    return TRUE;
}

}  // namespace host
