// Stands in for the USER model's popup stack (src/host/posix/popup.cpp),
// which these tests do not build: counts what MessageBox announces.
#include "popup_double.h"

namespace host {
namespace posix {

void EnterModalPopup(HWND owner) {
    ++test::popups.entered;
    test::popups.owner = owner;
    ++test::popups.open;
}

void LeaveModalPopup() {
    ++test::popups.left;
    --test::popups.open;
}

}  // namespace posix
}  // namespace host

namespace test {
PopupCounts popups;
}
