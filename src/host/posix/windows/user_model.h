// Private to the Linux host: the in-process USER model that its files share.
// Windows live in one table and a handle is the slot's number plus one, so a
// handle is never a pointer that could dangle: a destroyed window's handle
// simply finds nothing. Slots are not reused, which keeps stale handles dead.
//
// Every window, the built-in controls included, has a window procedure; the
// dialog's procedure is the model's default dialog procedure, which offers
// each message to the program's DLGPROC first.
#pragma once
#include <string>
#include <vector>

#include "host/types.h"
#include "host/user.h"

namespace host {
namespace posix {

// Messages the model uses internally (the platform's values).
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr LRESULT DC_HASDEFID = 0x534B;  // high word of DM_GETDEFID's answer

// Styles the model looks at.
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD kButtonTypeMask = 0x000F;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;

constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;

enum class WindowKind { Dialog, Static, Edit, Button, Registered, Popup };

struct Window {
    bool alive = false;
    WindowKind kind = WindowKind::Static;
    HWND parent = nullptr;
    int id = 0;
    std::string className;
    WNDPROC procedure = nullptr;
    DLGPROC dialogProcedure = nullptr;  // dialogs only
    DWORD style = 0;
    RECT rect = {0, 0, 0, 0};  // relative to the parent's client area (the screen for top-level)
    std::string text;          // UTF-8
    bool visible = false;
    bool enabled = true;
    std::vector<BYTE> extra;  // window extra bytes
    WPARAM check = 0;         // buttons: the value BM_SETCHECK gave
    int textLimit = 0;        // edits: most characters the user may type (0 = no limit)
    bool invalid = false;     // has an update region
    bool eraseRequested = false;
    // Dialogs only.
    bool ended = false;
    int result = 0;
    int defaultId = 0;  // DM_SETDEFID's id; 0 = the button with BS_DEFPUSHBUTTON
    HWND focus = nullptr;
};

Window* WindowOf(HWND window);
// Handles run from 1 to WindowSlots(); dead slots answer 0 from WindowOf.
size_t WindowSlots();
// Creates a window of a built-in or registered class (name without regard to
// case). Sizes in pixels. Sends WM_CREATE to a registered class's procedure.
// Returns 0 when the class is unknown.
HWND CreateModelWindow(const char* className, const char* text, DWORD style, int x, int y, int cx, int cy,
                       HWND parent, int id);
HWND CreateDialogWindow(DWORD style, int x, int y, int cx, int cy, DLGPROC procedure);
HWND CreatePopupWindow(HWND owner);  // stands for a message box over its owner
// Destroys the window and its children.
void DestroyModelWindow(HWND window);
// The children of a window in creation (tab) order.
std::vector<HWND> ChildrenOf(HWND parent);
// Visible itself and every ancestor.
bool IsShown(HWND window);
// The dialog's default button id (DM_SETDEFID, else the BS_DEFPUSHBUTTON, else IDOK).
int DefaultButtonId(HWND dialog);
// The character after '&' in a control text (a code point), 0 for none.
uint32_t MnemonicOf(const std::string& text);
// The same character as the UTF-8 bytes of the text, "" for none.
std::string MnemonicBytes(const std::string& text);
// The visible, enabled control of a dialog whose mnemonic is this character
// (a code point, without regard to case), or 0.
HWND FindMnemonic(HWND dialog, uint32_t key);
// Presses a button as a click would: toggles an auto check box and sends
// WM_COMMAND to its parent. Nothing for a disabled or hidden button.
void ClickButton(HWND button);

// Painting helpers between the window, queue and GDI halves.
void Validate(HWND window);
// Any window that awaits WM_PAINT, or 0.
HWND NextWindowToPaint();

// Timers and clock (user_queue.cpp).
DWORD Now();
// Milliseconds until the next timer is due; -1 when none runs.
long MillisecondsToNextTimer();
void KillTimersOf(HWND window);
void DropMessagesOf(HWND window);

// The modal popups over a window (popup.cpp).
HWND TopPopup();

// The dialog that the console presents (0 when none), and its hooks
// (console_dialog.cpp).
HWND PresentedDialog();
void ConsoleBeginDialog(HWND dialog);
void ConsoleEndDialog(HWND dialog);
// Renders the dialog when it changed and reads one line of input, posting
// what it asks for. False at the end of the input; a Ctrl+C ends the wait
// too, but not the input: the queue then hands it to the dialog.
bool ConsoleIdle(HWND dialog, long timeoutMs);
// A static control's text changed / a registered control finished painting.
void ConsoleTextChanged(HWND window);
void ConsoleMeterPainted(HWND window, int filledWidth, int clientWidth, const char* text);
void ConsoleChanged();

}  // namespace posix
}  // namespace host
