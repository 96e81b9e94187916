// What every part asks of the program driver, which provides it
// (startup/driver.cpp): the fatal message that ends an operation for good,
// and the mouse pointer.
#pragma once
#include "host/types.h"

// Shows `text` in an error box owned by DialogHandle and unwinds to the
// recovery point with kUnwindFailed. Never returns.
[[noreturn]] void FatalMessage(const char* text);
// The fatal message of a damaged stub, in a text that needs no catalogue.
[[noreturn]] void StubDamaged();
void SetStandardCursor(host::WORD id);
