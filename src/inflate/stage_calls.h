// What the decoder asks of the member pipeline's stages, which provide it
// (extract/stages.cpp; the tests and the benchmark bring their own): the
// input stage's refill and the output stage's window flush. The byte fetch
// is inline here, since the decoder takes every compressed byte through it;
// it works on the stage pointers of common/globals.h.
#pragma once
#include <cstdint>

#include "common/globals.h"

// Reads the next block of compressed data and points the input stage at it:
// the bytes read, the first of which the caller takes at once; 0 at the end
// of the data.
uint16_t RefillInput();

// Hands the first `count` bytes of the stream's window (0..32768, or up to
// 65536 for Deflate64) on to the output stage. May not return: a failed
// write or a confirmed cancel unwinds out of it.
void FlushWindow(const uint8_t* window, uint32_t count);

// The next compressed byte into *holder: 8 (bits delivered), or 0 at the end
// of the data, when *holder keeps the last byte (the decoder's filler).
inline uint16_t NextInputByte(uint16_t* holder) {
    if (InputCount-- == 0 && RefillInput() == 0) return 0;
    *holder = *InputPointer++;
    return 8;
}
