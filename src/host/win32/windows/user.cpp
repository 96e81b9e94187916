// USER services on Win32: the message queue, windows, registered classes,
// timers and painting, forwarded to their Win32 counterparts, and the seams
// of the USER side (injected input, a manual clock for timers, a failing
// SetTimer).
//
// Subtle points:
// - Windows and dialogs are Unicode ones (RegisterClassW, the W message
//   calls, DialogBoxIndirectParamW): texts cross in UTF-16, converted from
//   and to the program's UTF-8, and no code page of the system is ever
//   asked. GetDlgItemText cuts in bytes at a character boundary.
// - Our window procedures are plain C++ functions, the system calls stdcall
//   ones. Each registered procedure gets a slot with its own stdcall
//   trampoline (one template instance per slot), so that a message reaches
//   the right procedure without a lookup; WM_COMMAND's wParam is cut to the
//   control id as Windows 3.x delivered it.
// - Win32's EndPaint needs the PAINTSTRUCT that BeginPaint filled, which is
//   more than ours holds; it is kept per window while the paint runs.
// - Under the manual clock SetTimer makes no system timer: AdvanceClock
//   posts WM_TIMER for the timers that fall due, as the system would.
// - An extraction run polls the queue after every 2 KB block it writes.
//   Under Wine each PeekMessageA is a round trip to the server and, with a
//   display, to X (0.1 to 1 ms), which made a run of 188 MB take 80 s. An
//   empty answer is therefore good for kEmptyQueueReuse ms: within that
//   time PeekMessage answers "empty" again without asking. A queue that
//   holds messages is always drained at full speed, and what the program
//   (or a test) posts itself is seen at once; input from outside waits at
//   most those milliseconds, which nobody sees.
// - Every 64 KB a run sends the meter its position (SendDlgItemMessage) and
//   invalidates it (GetDlgItem, InvalidateRect): under Wine three server
//   requests, two of them for the dialog's list of children. A control that
//   GetDlgItem found is handed out again while it is still a window, still
//   the dialog's child and still has that id (tests that Wine answers in the
//   process; a dialog's ids are unique, as its template makes them). And a
//   window of ours (one of our classes) that we invalidated as a whole is
//   not invalidated again without erasing until something may have
//   validated it: only its paint can (BeginPaint, UpdateWindow, a message
//   dispatched, DefWindowProc), and each of these forgets the window.
// - A run sets the status line's text at the start of every member and
//   invalidates the control; under Wine that costs three server requests
//   and two paints, and with many small files the text changes far more
//   often than the screen can show it: what a window draws reaches the
//   screen only when the thread next asks the system for messages (Wine
//   flushes its window surfaces there, or in a paint once 50 ms have passed
//   without). So the last text set on a window is held back, with an
//   invalidation of the whole window without erasing that follows it, until
//   something could show or read it: the next poll that asks the system (a
//   message sent from elsewhere is answered there too), a message sent or
//   dispatched, a paint, a box, a text set or read elsewhere, a change of a
//   window's place or visibility, the end of the dialog. A text set twice in
//   between reaches the window only as the second, the one the screen would
//   have shown. The held invalidation reaches only a window of ours: a
//   control of the system's classes repaints itself when its text changes
//   (Wine's at once, Windows' by its own invalidation), so a second paint
//   would draw the same picture.
#include "host/common/seam_state.h"
#include "host/win32/win32.h"
#include "host/win32/windows/held_text.h"

namespace host {

namespace {

// Registered window procedures, one per trampoline.
constexpr int kClassSlots = 4;
WNDPROC classProcedures[kClassSlots];

template <int Slot>
::LRESULT CALLBACK ClassTrampoline(::HWND window, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
    return classProcedures[Slot](win32::Ours(window), message, win32::AsWindows3Parameter(message, wParam),
                                 lParam);
}

const ::WNDPROC kTrampolines[kClassSlots] = {ClassTrampoline<0>, ClassTrampoline<1>, ClassTrampoline<2>,
                                             ClassTrampoline<3>};

// The slot of `procedure`: the one it has already, else a free one; -1 when
// all are taken.
int SlotFor(WNDPROC procedure) {
    for (int i = 0; i < kClassSlots; ++i)
        if (classProcedures[i] == procedure) return i;
    for (int i = 0; i < kClassSlots; ++i) {
        if (!classProcedures[i]) {
            classProcedures[i] = procedure;
            return i;
        }
    }
    return -1;
}

constexpr ::DWORD kEmptyQueueReuse = 10;  // ms an empty answer of PeekMessage holds
bool queueFoundEmpty;
::DWORD queueEmptySince;

// Paints in progress: the system's PAINTSTRUCT per window.
constexpr int kPaintSlots = 4;
struct Paint {
    ::HWND window;
    ::PAINTSTRUCT real;
};
Paint paints[kPaintSlots];

// The USER seams.
struct ManualTimer {
    ::HWND window;  // 0 = free slot
    UINT id;
    DWORD period;
    DWORD due;
};
constexpr int kManualTimers = 8;
bool manualClock;
DWORD clockNow;
ManualTimer manualTimers[kManualTimers];
bool setTimerFails;

void ResetUserSeams() {
    manualClock = false;
    clockNow = 0;
    for (ManualTimer& t : manualTimers) t = ManualTimer();
    setTimerFails = false;
}

struct RegisterResetHook {
    RegisterResetHook() { seam_internal::AddResetHook(ResetUserSeams); }
} registerResetHook;

ManualTimer* FindManualTimer(::HWND window, UINT id) {
    for (ManualTimer& t : manualTimers)
        if (t.window && t.window == window && t.id == id) return &t;
    return nullptr;
}

void ToOurs(const ::MSG& real, MSG* message) {
    message->hwnd = win32::Ours(real.hwnd);
    message->message = real.message;
    message->wParam = real.wParam;
    message->lParam = real.lParam;
    message->time = real.time;
    message->pt = POINT{static_cast<int>(real.pt.x), static_cast<int>(real.pt.y)};
}

::MSG ToReal(const MSG& message) {
    ::MSG real = {};
    real.hwnd = win32::Real(message.hwnd);
    real.message = message.message;
    real.wParam = message.wParam;
    real.lParam = message.lParam;
    real.time = message.time;
    real.pt.x = message.pt.x;
    real.pt.y = message.pt.y;
    return real;
}

// Controls found by GetDlgItem, handed out again while they still answer.
constexpr int kKeptItems = 4;
struct KeptItem {
    ::HWND dialog;  // 0 = free
    int id;
    ::HWND item;
};
KeptItem keptItems[kKeptItems];
int nextKeptItem;

::HWND DialogItem(::HWND dialog, int id) {
    for (const KeptItem& kept : keptItems)
        if (kept.dialog && kept.dialog == dialog && kept.id == id && ::IsWindow(kept.item) &&
            ::GetParent(kept.item) == dialog && ::GetDlgCtrlID(kept.item) == id)
            return kept.item;
    ::HWND item = ::GetDlgItem(dialog, id);
    if (item) {
        keptItems[nextKeptItem] = KeptItem{dialog, id, item};
        nextKeptItem = (nextKeptItem + 1) % kKeptItems;
    }
    return item;
}

// A window of ours that is invalid as a whole, as far as can be known.
::HWND wholeInvalid;

// The text held back for a window, and whether an invalidation of the whole
// window without erasing came after it.
::HWND heldTextWindow;  // 0: nothing held
bool heldInvalidation;
WCHAR heldText[win32::kWideTextSize];

// Before anything that may paint or read a window: the held text goes to
// its window, and no window of ours counts as invalid any longer.
void ForgetInvalid() {
    win32::ShowHeldText();
    wholeInvalid = nullptr;
}

bool IsOurWindow(::HWND window) {
    const ::LONG_PTR procedure = ::GetWindowLongPtrW(window, GWLP_WNDPROC);
    for (::WNDPROC trampoline : kTrampolines)
        if (procedure == reinterpret_cast<::LONG_PTR>(trampoline)) return true;
    return false;
}

}  // namespace

void win32::ShowHeldText() {
    ::HWND window = heldTextWindow;
    if (!window) return;
    heldTextWindow = nullptr;
    ::SetWindowTextW(window, heldText);
    if (heldInvalidation && IsOurWindow(window)) ::InvalidateRect(window, nullptr, FALSE);
}

// Messages.
BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
    const ::DWORD now = ::GetTickCount();
    if (queueFoundEmpty && now - queueEmptySince < kEmptyQueueReuse) return FALSE;
    win32::ShowHeldText();  // the screen may be updated, another program's question answered
    ::MSG real;
    if (!::PeekMessageW(&real, win32::Real(window), first, last, remove)) {
        queueFoundEmpty = true;
        queueEmptySince = now;
        return FALSE;
    }
    queueFoundEmpty = false;
    ToOurs(real, message);
    return TRUE;
}

BOOL TranslateMessage(const MSG* message) {
    const ::MSG real = ToReal(*message);
    return ::TranslateMessage(&real);
}

LRESULT DispatchMessage(const MSG* message) {
    ForgetInvalid();
    const ::MSG real = ToReal(*message);
    return ::DispatchMessageW(&real);
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    win32::ShowHeldText();
    return ::SendMessageW(win32::Real(window), message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    queueFoundEmpty = false;
    return ::PostMessageW(win32::Real(window), message, wParam, lParam);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    win32::ShowHeldText();
    ::HWND item = DialogItem(win32::Real(dialog), id);
    return item ? ::SendMessageW(item, message, wParam, lParam) : 0;  // no such control: 0
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ForgetInvalid();
    return ::DefWindowProcW(win32::Real(window), message, wParam, lParam);
}

// Windows and dialogs (DialogBoxIndirect lives in dialog.cpp).
BOOL EndDialog(HWND dialog, int result) {
    ForgetInvalid();
    return ::EndDialog(win32::Real(dialog), result);
}
HWND GetDlgItem(HWND dialog, int id) { return win32::Ours(DialogItem(win32::Real(dialog), id)); }
HWND GetParent(HWND window) { return win32::Ours(::GetParent(win32::Real(window))); }
HWND GetLastActivePopup(HWND window) { return win32::Ours(::GetLastActivePopup(win32::Real(window))); }

BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) {
    ForgetInvalid();
    return ::SetWindowPos(win32::Real(window), win32::Real(after), x, y, cx, cy, flags);
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    ::RECT real;
    if (!::GetWindowRect(win32::Real(window), &real)) return FALSE;
    *rect = win32::Ours(real);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    ::RECT real;
    if (!::GetClientRect(win32::Real(window), &real)) return FALSE;
    *rect = win32::Ours(real);
    return TRUE;
}

int GetSystemMetrics(int index) { return ::GetSystemMetrics(index); }
BOOL ShowWindow(HWND window, int show) {
    ForgetInvalid();
    return ::ShowWindow(win32::Real(window), show);
}
BOOL EnableWindow(HWND window, BOOL enable) { return ::EnableWindow(win32::Real(window), enable); }
BOOL SetWindowText(HWND window, const char* text) {
    ::HWND target = win32::Real(window);
    if (target != heldTextWindow) {
        win32::ShowHeldText();
        heldInvalidation = false;
    }
    win32::ToWideShown(text ? text : "", -1, heldText, win32::kWideTextSize);
    heldTextWindow = target;
    return ::IsWindow(target);  // what the set would answer: whether there is such a window
}
BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
    win32::ShowHeldText();
    WCHAR wide[win32::kWideTextSize];
    win32::ToWideShown(text ? text : "", -1, wide, win32::kWideTextSize);
    return ::SetDlgItemTextW(win32::Real(dialog), id, wide);
}
UINT GetDlgItemText(HWND dialog, int id, char* text, int size) {
    if (size <= 0) return 0;
    win32::ShowHeldText();
    WCHAR wide[win32::kWideTextSize];
    const UINT units = ::GetDlgItemTextW(win32::Real(dialog), id, wide, win32::kWideTextSize);
    return static_cast<UINT>(win32::FromWide(wide, static_cast<int>(units), text, size));
}

WORD RegisterClass(const WNDCLASS* windowClass) {
    const int slot = SlotFor(windowClass->lpfnWndProc);
    if (slot < 0) return 0;
    WCHAR className[win32::kWidePathSize];
    if (!win32::ToWide(windowClass->lpszClassName, className, win32::kWidePathSize)) return 0;
    ::WNDCLASSW real = {};
    real.style = windowClass->style;
    real.lpfnWndProc = kTrampolines[slot];
    real.cbClsExtra = windowClass->cbClsExtra;
    real.cbWndExtra = windowClass->cbWndExtra;
    real.hInstance = windowClass->hInstance ? win32::Real(windowClass->hInstance)
                                            : ::GetModuleHandleW(nullptr);
    real.hIcon = win32::Real(windowClass->hIcon);
    real.hCursor = win32::Real(windowClass->hCursor);
    real.hbrBackground = static_cast<::HBRUSH>(win32::Real(windowClass->hbrBackground));
    real.lpszMenuName = nullptr;  // the program's classes have no menu
    real.lpszClassName = className;
    return ::RegisterClassW(&real);
}

WORD GetWindowWord(HWND window, int offset) { return ::GetWindowWord(win32::Real(window), offset); }
WORD SetWindowWord(HWND window, int offset, WORD value) {
    return ::SetWindowWord(win32::Real(window), offset, value);
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    ::HWND target = win32::Real(window);
    if (!rect && !erase && target && target == heldTextWindow) {
        heldInvalidation = true;  // done when the text is
        return ::IsWindow(target);
    }
    if (!rect && !erase && target && target == wholeInvalid && ::IsWindow(target)) return TRUE;
    ::RECT real;
    if (rect) real = win32::Real(*rect);
    const BOOL done = ::InvalidateRect(target, rect ? &real : nullptr, erase);
    if (done && !rect && target && IsOurWindow(target)) wholeInvalid = target;
    return done;
}

BOOL UpdateWindow(HWND window) {
    ForgetInvalid();
    return ::UpdateWindow(win32::Real(window));
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    ForgetInvalid();
    Paint* slot = nullptr;
    for (Paint& p : paints)
        if (!p.window) slot = &p;
    static Paint overflow;  // more nested paints than slots: painted, but not tracked
    if (!slot) slot = &overflow;
    slot->window = win32::Real(window);
    ::HDC dc = ::BeginPaint(slot->window, &slot->real);
    paint->hdc = win32::Ours(dc);
    paint->fErase = slot->real.fErase;
    paint->rcPaint = win32::Ours(slot->real.rcPaint);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    for (Paint& p : paints) {
        if (p.window == win32::Real(window) && p.real.hdc == win32::Real(paint->hdc)) {
            p.window = nullptr;
            return ::EndPaint(win32::Real(window), &p.real);
        }
    }
    ::PAINTSTRUCT real = {};
    real.hdc = win32::Real(paint->hdc);
    return ::EndPaint(win32::Real(window), &real);
}

// Timers.
UINT SetTimer(HWND window, UINT id, UINT milliseconds, void* procedure) {
    if (setTimerFails) return 0;
    if (manualClock && window) {
        ManualTimer* timer = FindManualTimer(win32::Real(window), id);
        for (ManualTimer& t : manualTimers)
            if (!timer && !t.window) timer = &t;
        if (!timer) return 0;
        *timer = ManualTimer{win32::Real(window), id, milliseconds, clockNow + milliseconds};
        return id;
    }
    return static_cast<UINT>(
        ::SetTimer(win32::Real(window), id, milliseconds, reinterpret_cast<TIMERPROC>(procedure)));
}

BOOL KillTimer(HWND window, UINT id) {
    if (ManualTimer* timer = FindManualTimer(win32::Real(window), id)) {
        *timer = ManualTimer();
        return TRUE;
    }
    return ::KillTimer(win32::Real(window), id);
}

COLORREF GetSysColor(int index) { return ::GetSysColor(index); }

namespace seam {

void InjectMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PostMessage(window, message, wParam, lParam);
}

void UseManualClock(bool manual) { manualClock = manual; }

void AdvanceClock(DWORD milliseconds) {
    clockNow += milliseconds;
    for (ManualTimer& t : manualTimers) {
        // The system coalesces a timer's ticks: one WM_TIMER however late.
        if (t.window && static_cast<int32_t>(clockNow - t.due) >= 0) {
            PostMessage(win32::Ours(t.window), WM_TIMER, t.id, 0);
            t.due = clockNow + t.period;
        }
    }
}

void FailSetTimer(bool fail) { setTimerFails = fail; }

}  // namespace seam

}  // namespace host
