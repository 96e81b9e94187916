// The decoder's state shared by its two files (the stream and block headers
// in inflate.cpp, the block data in block_data.cpp), and the bit input that
// takes bytes exactly as the stream asks for them.
//
// Subtle: EnsureBits takes a byte only when the bits it holds fall short, so
// after a stream the input stage has handed out exactly the bytes this lazy
// reader needed, and the archive walker reads on from there. At the end of
// the data the last byte comes again as filler; a damaged stream that would
// live on filler is cut off after kFillerLimit bytes of it.
#pragma once
#include <cstdint>

#include "inflate/stage_calls.h"
#include "inflate/tables.h"

constexpr uint32_t kWindowSize = 32768;    // the Deflate window: the longest distance
constexpr uint32_t kWindow64Size = 65536;  // Deflate64's window: its longest distance
// A well-formed stream takes at most two bytes of filler: the look-ahead of
// its last lookup. The third can only feed a code that runs past the data.
constexpr uint16_t kFillerLimit = 2;

extern uint32_t BitBuffer;    // bits taken and not yet used; the next stream bit is bit 0
extern uint16_t BitCount;     // valid bits in BitBuffer (at most 23)
extern uint8_t* Window;       // the stream's window: WindowBuffer, or Deflate64's own
extern uint32_t WindowSize;   // kWindowSize or kWindow64Size
extern uint32_t WindowPos;    // next window position = bytes not yet handed on
extern uint16_t InputByte;    // the byte the input stage delivered last
extern uint16_t FillerTaken;  // filler bytes taken by this stream

extern const uint16_t LowBitMask[17];

// Makes sure BitBuffer holds at least n (up to 16) bits. False when the
// stream has run on filler past kFillerLimit: the stream is damaged.
inline bool EnsureBits(uint16_t n) {
    while (BitCount < n) {
        if (NextInputByte(&InputByte) == 0 && ++FillerTaken > kFillerLimit) return false;
        BitBuffer |= uint32_t(InputByte) << BitCount;
        BitCount = uint16_t(BitCount + 8);
    }
    return true;
}

inline void DropBits(uint16_t n) {
    BitBuffer >>= n;
    BitCount = uint16_t(BitCount - n);
}

// Reads an n-bit field (RFC 1951 bit order). False: see EnsureBits.
inline bool ReadBits(uint16_t n, uint16_t* value) {
    if (!EnsureBits(n)) return false;
    *value = uint16_t(BitBuffer & LowBitMask[n]);
    DropBits(n);
    return true;
}

// The wide tables of a block's codes (wide_tables.h), built when the fast
// decoder first runs for these codes: a dynamic block's for that block, the
// fixed code's once per format for the whole run.
struct WideSet {
    uint32_t* literals;
    uint32_t* distances;
    int literalCells;
    int distanceCells;
    uint8_t state;  // kWideUnbuilt, kWideFits or kWideTooLarge
};
constexpr uint8_t kWideUnbuilt = 0;
constexpr uint8_t kWideFits = 1;
constexpr uint8_t kWideTooLarge = 2;  // the fast decoder stays unused for these codes

// Decodes literal/length and distance codes into the window until the end
// of the block. Result 0 (end of block) or 1 (damaged data).
int16_t DecodeBlockData(const DecodeEntry* literalTable, const DecodeEntry* distanceTable,
                        int16_t literalBits, int16_t distanceBits, WideSet& wide);
