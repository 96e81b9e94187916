// Modal popups over the program's window on Linux. A message box that is
// open over the dialog must make GetLastActivePopup(dialog) answer something
// other than the dialog, as Windows does, so that the meter timer holds its
// decision until the box is gone. MessageBox calls these two around the time
// it waits for an answer.
#pragma once
#include "host/types.h"

namespace host {
namespace posix {

// owner 0: the box counts as open over every window.
void EnterModalPopup(HWND owner = nullptr);
void LeaveModalPopup();

}  // namespace posix
}  // namespace host
