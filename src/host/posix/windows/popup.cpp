// The stack of modal popups (message boxes) that are open. Each one is a
// window of the model, so GetLastActivePopup can hand out a real handle that
// is not the owner's. Nested boxes stack; the innermost is the last active.
#include <vector>

#include "host/common/seam_state.h"
#include "host/posix/windows/popup.h"
#include "host/posix/windows/user_model.h"

namespace host {
namespace posix {
namespace {

std::vector<HWND>& Popups() {
    static std::vector<HWND> popups;
    return popups;
}

void ResetPopups() {
    for (HWND p : Popups()) DestroyModelWindow(p);
    Popups().clear();
}

struct RegisterReset {
    RegisterReset() { seam_internal::AddResetHook(ResetPopups); }
} registerReset;

}  // namespace

void EnterModalPopup(HWND owner) { Popups().push_back(CreatePopupWindow(owner)); }

void LeaveModalPopup() {
    if (Popups().empty()) return;
    DestroyModelWindow(Popups().back());
    Popups().pop_back();
}

HWND TopPopup() { return Popups().empty() ? nullptr : Popups().back(); }

}  // namespace posix

HWND GetLastActivePopup(HWND window) {
    if (!posix::WindowOf(window)) return nullptr;
    const auto& popups = posix::Popups();
    for (size_t i = popups.size(); i-- > 0;) {
        HWND owner = GetParent(popups[i]);
        if (!owner || owner == window) return popups[i];
    }
    return window;
}

}  // namespace host
