// The decoder's neighbours, as plain recording doubles (see stage_doubles.h).
#include "stage_doubles.h"

#include <cstdlib>
#include <cstring>

#include "common/driver_calls.h"
#include "common/globals.h"
#include "host/host.h"
#include "inflate/stage_calls.h"
#include "inflate/tables.h"

namespace {

std::vector<uint8_t> input;
size_t handedOut;    // bytes of `input` given to the decoder's blocks so far
uint8_t* blockCopy;  // the input block the decoder reads
uint16_t block = 2048;
int refills;
std::vector<uint8_t> output;
std::vector<doubles::Flush> flushes;
int unwindOnFlush;
std::string fatalText;
std::jmp_buf unwindPoint;
int live, allocated, failAt;
std::vector<unsigned> sizes;

struct WindowHolder {
    // Only the 32768 bytes the decoder may use: AddressSanitizer then reports
    // any write past the window, which the program's eight spare bytes would hide.
    WindowHolder() { WindowBuffer = static_cast<uint8_t*>(std::calloc(32768, 1)); }
} windowHolder;

}  // namespace

uint16_t RefillInput() {
    refills++;
    size_t remaining = input.size() - handedOut;
    if (remaining == 0) {
        InputCount = 0;
        return 0;
    }
    uint16_t n = remaining > block ? block : uint16_t(remaining);
    // Each block in an allocation of its own, exactly as long as the bytes
    // read, so that AddressSanitizer reports a read past the block or a
    // pointer kept into the block before.
    std::free(blockCopy);
    blockCopy = static_cast<uint8_t*>(std::malloc(n));
    std::memcpy(blockCopy, input.data() + handedOut, n);
    InputPointer = blockCopy;
    handedOut += n;
    InputCount = uint16_t(n - 1);
    return n;
}

void FlushWindow(const uint8_t* window, uint32_t count) {
    flushes.push_back({count, doubles::InputTaken(), TableCellsInUse()});
    if (unwindOnFlush != 0 && int(flushes.size()) == unwindOnFlush) std::longjmp(unwindPoint, 1);
    output.insert(output.end(), window, window + count);
}

void FatalMessage(const char* text) {
    fatalText = text;
    std::longjmp(unwindPoint, 2);
}

namespace host {

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    allocated++;
    if (failAt != 0 && allocated == failAt) return nullptr;
    sizes.push_back(bytes);
    live++;
    return (flags & LMEM_ZEROINIT) ? std::calloc(bytes, 1) : std::malloc(bytes);
}

HLOCAL LocalFree(HLOCAL block) {
    if (block) live--;
    std::free(block);
    return nullptr;
}

}  // namespace host

namespace doubles {

void Feed(const std::vector<uint8_t>& data, uint16_t blockSize) {
    input = data;
    handedOut = 0;
    block = blockSize;
    refills = 0;
    InputPointer = input.data();
    InputCount = 0;
    RemainingCompressed = uint32_t(data.size());
    output.clear();
    flushes.clear();
    unwindOnFlush = 0;
    fatalText.clear();
}

void ClearWindow() { std::memset(WindowBuffer, 0, 32768); }
size_t InputTaken() { return handedOut - InputCount; }
int RefillCalls() { return refills; }
const std::vector<uint8_t>& Output() { return output; }
const std::vector<Flush>& Flushes() { return flushes; }
void UnwindOnFlush(int nth) { unwindOnFlush = nth; }
const std::string& FatalText() { return fatalText; }
std::jmp_buf& UnwindPoint() { return unwindPoint; }
int LiveBlocks() { return live; }
int BlocksAllocated() { return allocated; }
void FailAllocation(int nth) { failAt = nth == 0 ? 0 : allocated + nth; }
void ResetHeapCounts() {
    allocated = 0;
    failAt = 0;
    sizes.clear();
}
const std::vector<unsigned>& AllocationSizes() { return sizes; }

}  // namespace doubles
