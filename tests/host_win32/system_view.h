// What the system itself holds for a window, read past the host: the tests
// of what the host holds back compare it with what the program asked for.
#pragma once
#include <string>

#include "host/types.h"

namespace system_view {

// The window's text as its window procedure answers WM_GETTEXT.
std::wstring Text(host::HWND window);
// Whether the window has a part that waits for a paint.
bool WaitsForPaint(host::HWND window);

}  // namespace system_view
