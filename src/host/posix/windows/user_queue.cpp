// The message half of the Linux USER model: the posted-message queue, the
// synthesised WM_PAINT and WM_TIMER messages, invalidation, and the timers
// with their clock (the real monotonic clock, or a manual one for tests).
//
// Subtle: as in Windows, PeekMessage hands out posted messages first, then a
// WM_PAINT for a window with an update region, then a WM_TIMER for a timer
// that is due; paint and timer messages are never stored in the queue, so a
// window that validates itself never gets a second WM_PAINT, and a timer
// that fell behind produces one tick, not a burst.
#include <time.h>

#include <deque>

#include "host/common/seam_state.h"
#include "host/posix/terminal/interrupt.h"
#include "host/posix/windows/user_model.h"
#include "host/seams.h"

namespace host {
namespace posix {
namespace {

struct Timer {
    HWND window;
    UINT id;
    UINT period;
    DWORD due;
};

struct QueueState {
    std::deque<MSG> posted;
    std::vector<Timer> timers;
    bool manualClock = false;
    DWORD manualNow = 0;
    bool failSetTimer = false;
    UINT nextThreadTimerId = 1;
};

QueueState& Queue() {
    static QueueState state;
    return state;
}

void ResetQueue() {
    QueueState& q = Queue();
    q.posted.clear();
    q.timers.clear();
    q.manualClock = false;
    q.manualNow = 0;
    q.failSetTimer = false;
}

struct RegisterReset {
    RegisterReset() { seam_internal::AddResetHook(ResetQueue); }
} registerReset;

bool InRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool Due(const Timer& t, DWORD now) { return static_cast<int32_t>(now - t.due) >= 0; }

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m;
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    m.pt = POINT{0, 0};
    return m;
}

}  // namespace

DWORD Now() {
    QueueState& q = Queue();
    if (q.manualClock) return q.manualNow;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

long MillisecondsToNextTimer() {
    QueueState& q = Queue();
    // A manual clock moves only when a test moves it: waiting would not help.
    if (q.timers.empty() || q.manualClock) return -1;
    const DWORD now = Now();
    long best = -1;
    for (const Timer& t : q.timers) {
        long wait = Due(t, now) ? 0 : static_cast<long>(t.due - now);
        if (best < 0 || wait < best) best = wait;
    }
    return best;
}

void KillTimersOf(HWND window) {
    auto& timers = Queue().timers;
    for (size_t i = timers.size(); i-- > 0;)
        if (timers[i].window == window) timers.erase(timers.begin() + static_cast<long>(i));
}

void DropMessagesOf(HWND window) {
    auto& posted = Queue().posted;
    for (size_t i = posted.size(); i-- > 0;)
        if (posted[i].hwnd == window) posted.erase(posted.begin() + static_cast<long>(i));
}

void DeliverInterrupt() {
    HWND dialog = PresentedDialog();
    if (dialog && TakeInterrupt()) PostMessage(dialog, WM_KEYDOWN, VK_CANCEL, 0);
}

void Validate(HWND window) {
    if (Window* w = WindowOf(window)) {
        w->invalid = false;
        w->eraseRequested = false;
    }
}

HWND NextWindowToPaint() {
    for (size_t slot = 1; slot <= WindowSlots(); ++slot) {
        HWND h = reinterpret_cast<HWND>(slot);
        const Window* w = WindowOf(h);
        if (w && w->invalid && IsShown(h)) return h;
    }
    return nullptr;
}

}  // namespace posix

using posix::Queue;
using posix::Window;
using posix::WindowOf;

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !WindowOf(window)) return FALSE;
    Queue().posted.push_back(posix::MakeMessage(window, message, wParam, lParam));
    return TRUE;
}

BOOL PeekMessage(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
    posix::DeliverInterrupt();  // a Ctrl+C is the key input that comes next
    posix::QueueState& q = Queue();
    for (size_t i = 0; i < q.posted.size(); ++i) {
        const MSG& m = q.posted[i];
        if ((window && m.hwnd != window) || !posix::InRange(m.message, first, last)) continue;
        *message = m;
        if (remove & PM_REMOVE) q.posted.erase(q.posted.begin() + static_cast<long>(i));
        return TRUE;
    }
    if (posix::InRange(WM_PAINT, first, last)) {
        HWND paint = posix::NextWindowToPaint();
        if (paint && (!window || paint == window)) {
            *message = posix::MakeMessage(paint, WM_PAINT, 0, 0);
            return TRUE;
        }
    }
    if (posix::InRange(WM_TIMER, first, last)) {
        const DWORD now = posix::Now();
        for (posix::Timer& t : q.timers) {
            if ((window && t.window != window) || !posix::Due(t, now)) continue;
            *message = posix::MakeMessage(t.window, WM_TIMER, t.id, 0);
            if (remove & PM_REMOVE) t.due = now + t.period;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;  // the console delivers characters as WM_CHAR already
}

LRESULT DispatchMessage(const MSG* message) {
    if (!message || !message->hwnd) return 0;
    return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL erase) {
    if (!window) {
        for (size_t slot = 1; slot <= posix::WindowSlots(); ++slot) {
            HWND h = reinterpret_cast<HWND>(slot);
            if (WindowOf(h)) InvalidateRect(h, nullptr, erase);
        }
        return TRUE;
    }
    Window* w = WindowOf(window);
    if (!w) return FALSE;
    if (!posix::IsShown(window)) return TRUE;  // a hidden window has no update region
    w->invalid = true;
    if (erase) w->eraseRequested = true;
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    Window* w = WindowOf(window);
    if (!w) return FALSE;
    if (w->invalid && posix::IsShown(window)) SendMessage(window, WM_PAINT, 0, 0);
    return TRUE;
}

UINT SetTimer(HWND window, UINT id, UINT milliseconds, void*) {
    posix::QueueState& q = Queue();
    if (q.failSetTimer) return 0;
    if (window && !WindowOf(window)) return 0;
    if (!window) id = q.nextThreadTimerId++;
    const DWORD due = posix::Now() + milliseconds;
    for (posix::Timer& t : q.timers) {
        if (t.window == window && t.id == id) {
            t.period = milliseconds;
            t.due = due;
            return id ? id : 1;
        }
    }
    q.timers.push_back(posix::Timer{window, id, milliseconds, due});
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT id) {
    auto& timers = Queue().timers;
    for (size_t i = 0; i < timers.size(); ++i) {
        if (timers[i].window == window && timers[i].id == id) {
            timers.erase(timers.begin() + static_cast<long>(i));
            return TRUE;
        }
    }
    return FALSE;
}

namespace seam {

void InjectMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue().posted.push_back(posix::MakeMessage(window, message, wParam, lParam));
}

void UseManualClock(bool manual) {
    posix::QueueState& q = Queue();
    q.manualClock = manual;
    q.manualNow = 0;
}

void AdvanceClock(DWORD milliseconds) { Queue().manualNow += milliseconds; }

void FailSetTimer(bool fail) { Queue().failSetTimer = fail; }

}  // namespace seam
}  // namespace host
