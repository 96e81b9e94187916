// The Linux host has no mouse pointer to show: it keeps the id of the
// standard pointer set last, so that tests can see what the program chose.
#pragma once
#include "host/types.h"

namespace host {
namespace posix {

// The id (IDC_ARROW, IDC_WAIT, ...) of the pointer SetCursor made current;
// 0 before the first SetCursor and after SetCursor(0).
WORD CurrentCursorId();

}  // namespace posix
}  // namespace host
