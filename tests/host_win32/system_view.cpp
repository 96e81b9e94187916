// Straight to user32, apart from the host and its held-back work.
#include "system_view.h"

#include <windows.h>

namespace system_view {

std::wstring Text(host::HWND window) {
    wchar_t text[256];
    const int length = ::GetWindowTextW(reinterpret_cast<::HWND>(window), text, 256);
    return std::wstring(text, length > 0 ? length : 0);
}

bool WaitsForPaint(host::HWND window) {
    return ::GetUpdateRect(reinterpret_cast<::HWND>(window), nullptr, FALSE) != FALSE;
}

}  // namespace system_view
