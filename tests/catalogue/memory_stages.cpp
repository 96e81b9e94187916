// The stages in to-memory mode, the window and the two fatal routines, as
// the catalogue's expansion meets them at start-up; the stage pointers are
// the shared layer's.
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/driver_calls.h"
#include "common/globals.h"
#include "extract/stages.h"

namespace {

// The window as the driver allocates it, before the catalogue is expanded.
struct WindowHolder {
    WindowHolder() { WindowBuffer = static_cast<uint8_t*>(std::calloc(kWindowBufferSize, 1)); }
} windowHolder;

}  // namespace

std::jmp_buf FatalUnwind;
std::string FatalShown;

uint16_t RefillInput() {
    // No member has been read: the preset bytes are all there is.
    InputCount = 0;
    return 0;
}

void FlushOutputBlock() {
    if (OutputToMemory) OutputCount = 0;
}

void FlushWindow(const uint8_t* window, uint32_t count) {
    const uint8_t* source = window;
    while (count != 0) {
        uint16_t piece = uint16_t(kBlockSize - OutputCount);
        if (piece > count) piece = uint16_t(count);
        std::memcpy(OutputPointer, source, piece);
        OutputPointer += piece;
        OutputCount = uint16_t(OutputCount + piece);
        if (OutputCount == kBlockSize) FlushOutputBlock();
        source += piece;
        count -= piece;
    }
}

void FatalMessage(const char* text) {
    FatalShown = text;
    std::longjmp(FatalUnwind, 2);
}

void StubDamaged() { FatalMessage("stub damaged"); }
