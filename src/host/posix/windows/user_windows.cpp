// The window half of the Linux USER model: the window table, registered and
// built-in classes (STATIC, EDIT, BUTTON), window text, visibility, position,
// extra bytes and SendMessage. The controls understand exactly the messages
// the program sends them; anything else goes to DefWindowProc.
//
// Relies on user_queue.cpp for invalidation and on console_dialog.cpp, which
// is told about every change a person could see. Subtle: sizes follow the
// dialog base units of an 8-point "MS Sans Serif" at 96 dpi (6 x 13 pixels
// per 4 x 8 dialog units), so the layout matches the real dialog's in pixels.
#include <cstring>
#include <deque>

#include "host/common/codepages.h"
#include "host/common/seam_state.h"
#include "host/kernel.h"
#include "host/posix/windows/user_model.h"

namespace host {
namespace posix {
namespace {

constexpr int kScreenWidth = 1024;  // the screen the model pretends to have
constexpr int kScreenHeight = 768;
constexpr int kFrameWidth = 4;            // modal frame around a dialog
constexpr int kCaptionHeight = 19;        // caption bar of a top-level window
constexpr int kBorderWidth = 1;           // WS_BORDER
constexpr int kNoEditLimit = 0x7FFFFFFE;  // what EM_LIMITTEXT 0 sets, as on Win32
constexpr WORD kFirstClassAtom = 0xC000;  // RegisterClass's atoms start here

// Lookups by class compare with name, never with the pointer inside windowClass.
struct ClassEntry {
    WNDCLASS windowClass;
    std::string name;
};

// A deque keeps references stable while a procedure creates more windows.
std::deque<Window>& Table() {
    static std::deque<Window> table;
    return table;
}

std::vector<ClassEntry>& Classes() {
    static std::vector<ClassEntry> classes;
    return classes;
}

// Class names match without regard to case, so "Button" in a template finds the built-in BUTTON.
bool SameName(const char* a, const char* b) { return lstrcmpi(a, b) == 0; }

// Width of the frame on each side. A dialog gets 4 pixels whatever its style says; any other
// window gets 1 with WS_BORDER, else 0.
int FrameOf(const Window& w) {
    if (w.kind == WindowKind::Dialog) return kFrameWidth;
    return (w.style & WS_BORDER) ? kBorderWidth : 0;
}

// WS_CAPTION is two bits and one of them is WS_BORDER, so the whole mask has to match: a dialog
// with only a border has no caption.
int CaptionOf(const Window& w) {
    return (w.kind == WindowKind::Dialog && (w.style & WS_CAPTION) == WS_CAPTION) ? kCaptionHeight : 0;
}

// Top-left of the client area in screen coordinates.
POINT ClientOrigin(HWND window) {
    POINT origin = {0, 0};
    const Window* w = WindowOf(window);
    if (!w) return origin;
    // A popup's parent is its owner, not a window that contains it, so its rectangle already is in
    // screen coordinates.
    POINT parent = w->parent && w->kind != WindowKind::Popup ? ClientOrigin(w->parent) : origin;
    origin.x = parent.x + w->rect.left + FrameOf(*w);
    origin.y = parent.y + w->rect.top + FrameOf(*w) + CaptionOf(*w);
    return origin;
}

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

// Reached through SendMessage, which has already checked that the window is alive; that is why w
// is used without a test here, in EditProc and in DialogProc.
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowOf(window);
    switch (message) {
        case BM_GETCHECK:
            return static_cast<LRESULT>(w->check);
        case BM_SETCHECK:
            w->check = wParam;  // kept as given: BM_GETCHECK answers the same value
            InvalidateRect(window, nullptr, FALSE);
            ConsoleChanged();
            return 0;
        case BM_SETSTYLE:
            // Replaces only the low word, where the button type lives; the WS_ bits above it stay.
            // 0x50010001 with wParam 0 becomes 0x50010000. This can move the default button, since
            // DefaultButtonId reads the type from here.
            w->style = (w->style & 0xFFFF0000u) | static_cast<DWORD>(wParam & 0xFFFF);
            if (lParam) InvalidateRect(window, nullptr, TRUE);
            ConsoleChanged();
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowOf(window);
    if (message == EM_LIMITTEXT) {
        // Only records the limit. Text set through WM_SETTEXT is not cut to it.
        w->textLimit = wParam ? static_cast<int>(wParam) : kNoEditLimit;
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// The program's DLGPROC sees each message first, and a nonzero answer ends the matter. The cases
// below are what happens when it declines or when there is none.
LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowOf(window);
    DLGPROC procedure = w->dialogProcedure;
    BOOL handled = procedure ? procedure(window, message, wParam, lParam) : FALSE;
    w = WindowOf(window);  // the procedure may have ended the dialog
    if (handled || !w) return handled;
    switch (message) {
        case DM_SETDEFID:
            // An id of 0 drops the override, and DefaultButtonId goes back to searching for the
            // default button by style.
            w->defaultId = static_cast<int>(wParam);
            ConsoleChanged();
            return TRUE;
        case DM_GETDEFID:
            // The mark in the high word tells an answer from a plain 0; the id is in the low word.
            // Id 1 gives 0x534B0001.
            return (DC_HASDEFID << 16) | (DefaultButtonId(window) & 0xFFFF);
        case WM_CLOSE:
            // Closing is only a request: the program gets IDCANCEL, as from its Cancel button, and
            // has to call EndDialog itself. Without such a button lParam is 0.
            SendMessage(window, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

// The size after the insertion is the new slot's number plus one, so the first window gets handle
// 1 and 0 stays free to mean none.
HWND AddWindow(Window&& w) {
    Table().push_back(std::move(w));
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(Table().size()));
}

}  // namespace

// The returned pointer stays usable while more windows are created, but a destroyed window keeps
// its slot. Code that has run a window procedure must therefore look the handle up again rather
// than trust an older pointer.
Window* WindowOf(HWND window) {
    const uintptr_t slot = reinterpret_cast<uintptr_t>(window);
    if (slot == 0 || slot > Table().size()) return nullptr;
    Window* w = &Table()[slot - 1];
    return w->alive ? w : nullptr;
}

// Counts dead slots too, so a walk from 1 to this number has to test each handle with WindowOf.
size_t WindowSlots() { return Table().size(); }

HWND CreateModelWindow(const char* className, const char* text, DWORD style, int x, int y, int cx, int cy,
                       HWND parent, int id) {
    Window w;
    w.alive = true;
    w.className = className ? className : "";
    if (SameName(className, "BUTTON")) {
        w.kind = WindowKind::Button;
        w.procedure = ButtonProc;
    } else if (SameName(className, "EDIT")) {
        w.kind = WindowKind::Edit;
        w.procedure = EditProc;
        w.textLimit = kNoEditLimit;
    } else if (SameName(className, "STATIC") || SameName(className, "LISTBOX") ||
               SameName(className, "SCROLLBAR") || SameName(className, "COMBOBOX")) {
        w.kind = WindowKind::Static;  // the program's dialog has none of the last three
        w.procedure = StaticProc;
    } else {
        // RegisterClass refuses duplicate names, so at most one entry matches. found is used up
        // before WM_CREATE goes out; a procedure that registers another class could move the
        // vector's entries.
        const ClassEntry* found = nullptr;
        for (const ClassEntry& c : Classes())
            if (SameName(c.name.c_str(), className)) found = &c;
        if (!found) return nullptr;
        w.kind = WindowKind::Registered;
        w.procedure = found->windowClass.lpfnWndProc;
        // The extra bytes start as zeros, so GetWindowWord answers 0 until the program stores
        // something. A negative count gives none.
        w.extra.assign(found->windowClass.cbWndExtra > 0 ? found->windowClass.cbWndExtra : 0, 0);
    }
    w.parent = parent;
    w.id = id;
    w.style = style;
    w.rect = RECT{x, y, x + cx, y + cy};
    w.text = text ? text : "";
    w.visible = false;  // WS_VISIBLE takes effect once WM_CREATE is done
    w.enabled = (style & WS_DISABLED) == 0;
    // Taken before w is moved into the table, after which w should no longer be read.
    const bool registered = w.kind == WindowKind::Registered;
    // The window must be in the table before WM_CREATE is sent, so that the procedure can already
    // use its handle, for instance to fill its extra bytes.
    HWND handle = AddWindow(std::move(w));
    if (registered && SendMessage(handle, WM_CREATE, 0, 0) == -1) {
        DestroyModelWindow(handle);
        return nullptr;
    }
    // Looked up anew because the WM_CREATE procedure may have destroyed the window.
    if (Window* created = WindowOf(handle)) created->visible = (style & WS_VISIBLE) != 0;
    return handle;
}

HWND CreateDialogWindow(DWORD style, int x, int y, int cx, int cy, DLGPROC procedure) {
    Window w;
    w.alive = true;
    w.kind = WindowKind::Dialog;
    w.className = "#32770";  // the dialog class's name in Windows
    w.procedure = DialogProc;
    w.dialogProcedure = procedure;
    w.style = style & ~WS_VISIBLE;  // shown once WM_INITDIALOG is done
    // cx and cy are the client size, so frame and caption are added around them. 200 x 100 with a
    // caption gives a window of 208 x 127, and GetClientRect takes the same amounts off again.
    w.rect = RECT{x, y, x + cx + 2 * kFrameWidth,
                  y + cy + 2 * kFrameWidth + ((style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0)};
    return AddWindow(std::move(w));
}

// The owner is kept in parent, where GetLastActivePopup finds it through GetParent. ChildrenOf
// leaves popups out, so destroying the owner does not destroy its popup.
HWND CreatePopupWindow(HWND owner) {
    Window w;
    w.alive = true;
    w.kind = WindowKind::Popup;
    w.className = "#32770";
    w.procedure = DefWindowProc;
    w.parent = owner;
    w.visible = true;
    return AddWindow(std::move(w));
}

void DestroyModelWindow(HWND window) {
    if (!WindowOf(window)) return;
    // Children go first, while their parent is still alive. ChildrenOf returns a copy of the list,
    // so marking windows dead does not disturb the loop.
    for (HWND child : ChildrenOf(window)) DestroyModelWindow(child);
    // Sent while the handle still works, so the procedure can read its text and extra bytes.
    // Timers and queued messages are dropped afterwards, which also catches those that the
    // procedure adds while handling WM_DESTROY.
    SendMessage(window, WM_DESTROY, 0, 0);
    KillTimersOf(window);
    DropMessagesOf(window);
    if (Window* w = WindowOf(window)) {
        w->alive = false;
        w->text.clear();
        w->extra.clear();
    }
}

std::vector<HWND> ChildrenOf(HWND parent) {
    std::vector<HWND> children;
    for (size_t i = 0; i < Table().size(); ++i) {
        const Window& w = Table()[i];
        // Without the test of parent, a null handle would match every top-level window; as it is,
        // it yields an empty list.
        if (w.alive && w.parent == parent && parent && w.kind != WindowKind::Popup)
            children.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(i + 1)));
    }
    return children;
}

bool IsShown(HWND window) {
    for (const Window* w = WindowOf(window); w; w = WindowOf(w->parent)) {
        if (!w->visible) return false;
        // The walk ends at a top-level window or at a popup, whose owner may be hidden without
        // hiding the popup.
        if (!w->parent || w->kind == WindowKind::Popup) return true;
    }
    return false;  // a parent that no longer exists
}

// An id set with DM_SETDEFID wins, even if no control has it. Otherwise the first default-style
// button in creation order counts, enabled or not; the Enter handling checks that for itself. IDOK
// is the answer even when the dialog has no such button, and 0 means the dialog is gone.
int DefaultButtonId(HWND dialog) {
    const Window* d = WindowOf(dialog);
    if (!d) return 0;
    if (d->defaultId) return d->defaultId;
    for (HWND child : ChildrenOf(dialog)) {
        const Window* c = WindowOf(child);
        if (c->kind == WindowKind::Button && (c->style & kButtonTypeMask) == BS_DEFPUSHBUTTON) return c->id;
    }
    return IDOK;
}

std::string MnemonicBytes(const std::string& text) {
    // Written as i + 1 < size so that empty text is handled and a lone '&' at the end counts as no
    // mnemonic. In "R&&D &Save" the pair at 1 and 2 is skipped, the '&' at 5 is taken, and the
    // result is "S".
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') {
            size_t end = i + 2;  // past the character's continuation bytes
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
            return text.substr(i + 1, end - i - 1);
        }
        ++i;  // "&&" is a literal ampersand
    }
    return std::string();
}

uint32_t MnemonicOf(const std::string& text) {
    // Kept in a local because p points into it while the code point is decoded.
    const std::string bytes = MnemonicBytes(text);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.c_str());
    return bytes.empty() ? 0 : codepage::NextCodePoint(&p);
}

void ClickButton(HWND button) {
    Window* b = WindowOf(button);
    if (!b || b->kind != WindowKind::Button || !b->enabled || !IsShown(button)) return;
    const DWORD type = b->style & kButtonTypeMask;
    // Toggled before WM_COMMAND, so the dialog procedure reads the new state. Any nonzero check
    // becomes 0. A plain BS_CHECKBOX is left alone: changing it is up to the program.
    if (type == BS_AUTOCHECKBOX) SendMessage(button, BM_SETCHECK, b->check ? 0 : 1, 0);
    SendMessage(b->parent, WM_COMMAND, static_cast<WPARAM>(b->id), reinterpret_cast<LPARAM>(button));
}

}  // namespace posix

using posix::Window;
using posix::WindowKind;
using posix::WindowOf;

// Calls the procedure directly, past the queue. A dead or null handle answers 0, which a caller
// cannot tell from a procedure that returned 0.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowOf(window);
    if (!w || !w->procedure) return 0;
    return w->procedure(window, message, wParam, lParam);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = WindowOf(window);
    if (!w) return 0;
    switch (message) {
        case posix::WM_SETTEXT:
            // A null pointer clears the text.
            w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            InvalidateRect(window, nullptr, TRUE);
            posix::ConsoleTextChanged(window);
            return TRUE;
        case posix::WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            // A size of 0 must leave here, because wParam - 1 is unsigned and would wrap to a huge
            // limit.
            if (!out || wParam == 0) return 0;
            size_t length = w->text.size();
            // The size includes the terminator and counts bytes: "Cancel" with size 4 copies "Can"
            // and returns 3.
            if (length > wParam - 1) length = wParam - 1;
            std::memcpy(out, w->text.data(), length);
            out[length] = '\0';
            return static_cast<LRESULT>(length);
        }
        case posix::WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_PAINT:
            // Clears the update region. Otherwise PeekMessage would find the same window awaiting
            // paint again and again.
            posix::Validate(window);
            return 0;
        case WM_GETDLGCODE:
            return 0;
        default:
            return 0;
    }
}

// Searches direct children only; if several share an id, the one created first is found.
HWND GetDlgItem(HWND dialog, int id) {
    for (HWND child : posix::ChildrenOf(dialog))
        if (WindowOf(child)->id == id) return child;
    return nullptr;
}

HWND GetParent(HWND window) {
    const Window* w = WindowOf(window);
    return w ? w->parent : nullptr;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
    constexpr UINT SWP_NOMOVE = 0x0002;
    Window* w = WindowOf(window);
    if (!w) return FALSE;
    const int width = w->rect.right - w->rect.left;
    const int height = w->rect.bottom - w->rect.top;
    // Moving keeps the size, and the resize below starts from the new corner. A rectangle {10, 20,
    // 110, 70} moved to (30, 40) becomes {30, 40, 130, 90}; a size of 50 x 20 then makes it {30,
    // 40, 80, 60}.
    if (!(flags & SWP_NOMOVE)) w->rect = RECT{x, y, x + width, y + height};
    if (!(flags & SWP_NOSIZE)) {
        w->rect.right = w->rect.left + cx;
        w->rect.bottom = w->rect.top + cy;
    }
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    const Window* w = WindowOf(window);
    if (!w || !rect) return FALSE;
    POINT origin = {0, 0};
    // A child's rectangle is relative to its parent's client area. With a captioned dialog at (10,
    // 20) the client area starts at (14, 43), so a control at (6, 13) lies at (20, 56) on the
    // screen.
    if (w->parent && w->kind != WindowKind::Popup) origin = posix::ClientOrigin(w->parent);
    *rect = RECT{origin.x + w->rect.left, origin.y + w->rect.top, origin.x + w->rect.right,
                 origin.y + w->rect.bottom};
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    const Window* w = WindowOf(window);
    if (!w || !rect) return FALSE;
    const int frame = posix::FrameOf(*w);
    // Kept from going below 0 when the window is smaller than its own frame.
    int width = w->rect.right - w->rect.left - 2 * frame;
    int height = w->rect.bottom - w->rect.top - 2 * frame - posix::CaptionOf(*w);
    *rect = RECT{0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
    return TRUE;
}

int GetSystemMetrics(int index) {
    if (index == SM_CXSCREEN) return posix::kScreenWidth;
    if (index == SM_CYSCREEN) return posix::kScreenHeight;
    return 0;
}

BOOL ShowWindow(HWND window, int show) {
    Window* w = WindowOf(window);
    if (!w) return FALSE;
    const BOOL wasVisible = w->visible;
    // Any value other than SW_HIDE shows the window. The style bit is kept in step below, so that
    // both tell the same story.
    w->visible = show != static_cast<int>(SW_HIDE);
    if (w->visible)
        w->style |= posix::WS_VISIBLE;
    else
        w->style &= ~posix::WS_VISIBLE;
    // Has to come after visible is set, since InvalidateRect ignores a window that is not shown.
    if (w->visible && !wasVisible) InvalidateRect(window, nullptr, TRUE);
    if (w->visible != static_cast<bool>(wasVisible)) posix::ConsoleChanged();
    return wasVisible;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    Window* w = WindowOf(window);
    if (!w) return FALSE;
    const BOOL wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    if (w->enabled)
        w->style &= ~posix::WS_DISABLED;
    else
        w->style |= posix::WS_DISABLED;
    // True exactly when the state changed: enabled now and disabled before, or disabled now and
    // enabled before. Repeating the current state does not bother the console.
    if (w->enabled == static_cast<bool>(wasDisabled)) posix::ConsoleChanged();
    return wasDisabled;
}

BOOL SetWindowText(HWND window, const char* text) {
    if (!WindowOf(window)) return FALSE;
    // Goes through the window procedure, so a registered class or a DLGPROC can handle the text
    // itself; the result is then whatever it answered.
    return static_cast<BOOL>(SendMessage(window, posix::WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
    return SetWindowText(GetDlgItem(dialog, id), text);
}

UINT GetDlgItemText(HWND dialog, int id, char* text, int size) {
    // A negative size would turn into a huge unsigned limit in the cast below.
    if (!text || size <= 0) return 0;
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // A missing control leaves an empty string, not the buffer's old contents.
        text[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(
        SendMessage(item, posix::WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

WORD RegisterClass(const WNDCLASS* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    auto& classes = posix::Classes();
    for (const posix::ClassEntry& c : classes)
        if (posix::SameName(c.name.c_str(), windowClass->lpszClassName)) return 0;  // already registered
    classes.push_back(posix::ClassEntry{*windowClass, windowClass->lpszClassName});
    classes.back().windowClass.lpszClassName = classes.back().name.c_str();
    // The first class gets 0xC000, the third 0xC002; 0 is left to mean failure.
    return static_cast<WORD>(posix::kFirstClassAtom + classes.size() - 1);
}

WORD GetWindowWord(HWND window, int offset) {
    const Window* w = WindowOf(window);
    // Both bytes must lie inside the extra bytes: with 4 of them, offsets 0 to 2 are accepted.
    // Anything else, a negative offset included, reads as 0.
    if (!w || offset < 0 || static_cast<size_t>(offset) + 2 > w->extra.size()) return 0;
    return static_cast<WORD>(w->extra[offset] | (w->extra[offset + 1] << 8));
}

WORD SetWindowWord(HWND window, int offset, WORD value) {
    Window* w = WindowOf(window);
    if (!w || offset < 0 || static_cast<size_t>(offset) + 2 > w->extra.size()) return 0;
    const WORD previous = static_cast<WORD>(w->extra[offset] | (w->extra[offset + 1] << 8));
    // Low byte first, matching GetWindowWord on any processor: 0x1234 is stored as 0x34, 0x12.
    w->extra[offset] = static_cast<BYTE>(value);
    w->extra[offset + 1] = static_cast<BYTE>(value >> 8);
    return previous;
}

// Any index other than the two highlight colours gets silver.
COLORREF GetSysColor(int index) {
    constexpr COLORREF kNavy = 0x00800000;  // 0x00BBGGRR: the highlight of the standard scheme
    constexpr COLORREF kWhite = 0x00FFFFFF;
    constexpr COLORREF kSilver = 0x00C0C0C0;
    if (index == COLOR_HIGHLIGHT) return kNavy;
    if (index == COLOR_HIGHLIGHTTEXT) return kWhite;
    return kSilver;
}

}  // namespace host
