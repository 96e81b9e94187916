/*
 * Shares one set of modal-popup counters between the double and its tests.
 */
#pragma once
#include "host/posix/windows/popup.h"

namespace test {

struct PopupCounts {
    int entered = 0, left = 0, open = 0;
    host::HWND owner = nullptr;
};
extern PopupCounts popups;

}  // namespace test
