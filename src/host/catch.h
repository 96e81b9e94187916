// The recovery point: one slot that an unwind returns to (Catch/Throw of
// Windows 3.x). Catch must be a macro, since the frame that arms the slot has
// to stay alive until the unwind arrives. The code between Catch and Throw
// holds only trivially destructible state, so a longjmp skips nothing.
#pragma once
#include <csetjmp>

namespace host {

typedef std::jmp_buf CATCHBUF;

// Unwinds to the place where `buffer` was armed; Catch there returns `code`
// (nonzero).
[[noreturn]] void Throw(CATCHBUF buffer, int code);

}  // namespace host

#define Catch(buffer) setjmp(buffer)
