// The text that SetWindowText holds back until something could show or read
// it (user.cpp says why); every window service that may paint, send or show
// a box hands it to its window first.
#pragma once

namespace host::win32 {

void ShowHeldText();

}  // namespace host::win32
