// Stand-ins for the input and output stages, the window, the local heap and
// the fatal message, so that the decoder can be run on its own and every
// call it makes is observable.
#pragma once
#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

namespace doubles {

// One FlushWindow call: its count, and how many input bytes had been taken
// when it came.
struct Flush {
    uint32_t count;
    size_t inputTaken;
    uint32_t tableCells = 0;  // the decoder's table cells in use at the flush
    bool operator==(const Flush& other) const {
        return count == other.count && inputTaken == other.inputTaken;
    }
};

// Sets the input to `data`, handed out in blocks of `blockSize` bytes as
// RefillInput would, and clears the output record. The window keeps its
// content unless clearWindow.
void Feed(const std::vector<uint8_t>& data, uint16_t blockSize = 2048);
void ClearWindow();

size_t InputTaken();  // bytes the decoder has taken so far
int RefillCalls();    // RefillInput calls, end-of-data answers included
const std::vector<uint8_t>& Output();
const std::vector<Flush>& Flushes();

// FlushWindow unwinds (longjmp to UnwindPoint()) on its n-th call; 0 = never.
void UnwindOnFlush(int nth);
// FatalMessage records its text and unwinds to UnwindPoint().
const std::string& FatalText();
std::jmp_buf& UnwindPoint();

// The local heap: live blocks, all blocks taken, and a failing n-th allocation.
int LiveBlocks();
int BlocksAllocated();
// The sizes in bytes of the blocks allocated since the last ResetHeapCounts.
const std::vector<unsigned>& AllocationSizes();
void FailAllocation(int nth);
void ResetHeapCounts();

}  // namespace doubles
