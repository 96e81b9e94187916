// Throw of the recovery point: a longjmp back to the frame that armed the
// slot with Catch. The frames in between hold only trivially destructible
// state, so skipping them loses nothing.
#include "host/catch.h"
#include "host/common/unwind_count.h"

namespace host {
namespace {

unsigned unwinds;

}  // namespace

unsigned UnwindCount() { return unwinds; }

void Throw(CATCHBUF buffer, int code) {
    ++unwinds;
    // setjmp cannot tell a return of 0 from the first pass; Throw never
    // returns 0 to Catch.
    std::longjmp(buffer, code != 0 ? code : 1);
}

}  // namespace host
