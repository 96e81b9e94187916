// LoadCursor and SetCursor on Linux: a standard pointer's handle carries its
// id, and SetCursor remembers which one is current (cursor_record.h).
#include <cstdint>

#include "host/posix/windows/cursor_record.h"
#include "host/user.h"

namespace host {
namespace {

constexpr WORD kFirstStandardCursor = 0x7F00;  // IDC_ARROW; the system's pointers run up from here
constexpr WORD kLastStandardCursor = 0x7FFF;

HCURSOR current;

WORD IdOf(HCURSOR cursor) { return static_cast<WORD>(reinterpret_cast<uintptr_t>(cursor)); }

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, WORD id) {
    // Only the system's pointers exist here; the program has no resources.
    if (instance || id < kFirstStandardCursor || id > kLastStandardCursor) return nullptr;
    return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(id));
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = current;
    current = cursor;
    return previous;
}

namespace posix {
WORD CurrentCursorId() { return IdOf(current); }
}  // namespace posix

}  // namespace host
