// The data of a Huffman-coded block: literals and back-references decoded
// into the window until the end-of-block code.
//
// Relies on: the tables of tables.cpp, the bit input of decoder_state.h, the
// input block behind InputPointer/InputCount, FlushWindow.
//
// Subtle: two decoders that behave the same. The careful one takes every
// byte through NextInputByte as the bits are asked for; it runs near the end
// of an input block and at the end of the data. The fast one runs while the
// input block holds enough bytes: it keeps a 64-bit bit buffer in registers
// and loads it eight bytes at a time straight from the input block, reading
// ahead of the stream. Beside it, it keeps account of how far the careful
// reader would have read (`lagBits`: the bits it holds beyond what the
// careful reader's look-ahead would have taken, always a whole number of
// bytes plus the careful reader's own surplus below a byte). Before anything
// outside could see the input position (FlushWindow, the careful decoder, the
// end of the block) it gives the bytes it read ahead back to the input block,
// so the input stage stands exactly where the careful reader would stand and
// InputByte holds the byte it would have taken last. Back-references copy
// eight bytes at a time where source and target are eight or more bytes apart,
// which gives the same bytes as copying one by one; a chunk still never
// crosses the window's end.
#include <cstring>

#include "common/globals.h"
#include "inflate/decoder_state.h"

namespace {

constexpr int16_t kContinueCarefully = 3;  // the fast decoder stopped: input block nearly used up
constexpr uint16_t kFastEntryBytes = 16;   // enter the fast decoder with at least this much input
// The fast decoder loads 8 bytes at a time (at least 56 bits); it stops when
// fewer remain and its bit buffer holds less than one step needs.
constexpr uint16_t kFastMinBytes = 8;
constexpr uint32_t kWindowMask = kWindowSize - 1;
// The most bits one step can take: a literal/length code with its extra bits
// and a distance code with its extra bits (15 + 5 + 15 + 13).
constexpr uint32_t kSymbolBits = 48;

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline void Copy2(uint8_t* target, const uint8_t* source) {
    uint16_t v;
    std::memcpy(&v, source, 2);
    std::memcpy(target, &v, 2);
}

inline void Copy4(uint8_t* target, const uint8_t* source) {
    uint32_t v;
    std::memcpy(&v, source, 4);
    std::memcpy(target, &v, 4);
}

inline void Copy8(uint8_t* target, const uint8_t* source) {
    uint64_t v;
    std::memcpy(&v, source, 8);
    std::memcpy(target, &v, 8);
}

// Copies n bytes forward, with the result of copying one byte at a time: a
// target less than n bytes behind its source repeats what was just written.
// Nothing past target + n is touched: the window behind the copy still holds
// history that later distances may reach. Word moves are safe where source
// and target lie eight or more bytes apart: every word then reads only bytes
// that earlier words have finished (source behind the target) or not yet
// overwritten (source ahead of it, after the window wrapped). Closing words
// that overlap the ones before read only bytes whose final value is there:
// with the source behind, bytes already copied; with the source ahead, bytes
// the copy has not reached yet, which for a source less than 16 bytes ahead
// allows an overlap of less than 8 bytes only.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CopyForward(uint8_t* target, const uint8_t* source, uint32_t n) {
    intptr_t apart = target - source;
    if (apart >= 8 || apart <= -8) {
        if (n <= 8) {
            if (n >= 4) {
                Copy4(target, source);
                Copy4(target + n - 4, source + n - 4);
            } else if (n >= 2) {
                Copy2(target, source);
                Copy2(target + n - 2, source + n - 2);
            } else if (n == 1) {
                *target = *source;
            }
            return;
        } else if (n <= 16) {
            Copy8(target, source);
            Copy8(target + n - 8, source + n - 8);
            return;
        } else {
            uint32_t done = 0;
            do {
                Copy8(target + done, source + done);
                Copy8(target + done + 8, source + done + 8);
                done += 16;
            } while (done + 16 <= n);
            if (apart < 0 && apart > -16) {
                // The source 8 to 15 bytes ahead of the target: a closing
                // word may overlap the one before by less than 8 bytes only,
                // else it would read bytes this copy has already overwritten.
                if (done + 8 <= n) {
                    Copy8(target + done, source + done);
                    done += 8;
                }
                if (done < n) Copy8(target + n - 8, source + n - 8);
                return;
            }
            Copy8(target + n - 16, source + n - 16);
            Copy8(target + n - 8, source + n - 8);
            return;
        }
    } else if (apart == 0) {
        return;  // a distance of 32768: each byte stays what it is
    } else if (apart > 0 && n >= 8) {
        // The target repeats the `apart` bytes before it: an 8-byte word of
        // that pattern, stored every `stride` bytes (a multiple of apart).
        if (apart == 1 && n >= 64) {
            std::memset(target, *source, n);
            return;
        }
        uint8_t pattern[8];
        for (int i = 0; i < 8; i++) pattern[i] = source[i % apart];
        const uint32_t stride = uint32_t(8 - 8 % apart);
        uint32_t done = 0;
        do {
            std::memcpy(target + done, pattern, 8);
            done += stride;
        } while (done + 8 <= n);
        target += done;
        source += done;
        n -= done;
    }
    for (uint32_t i = 0; i < n; i++) target[i] = source[i];
}

// Copies a back-reference in chunks that stop at the window's end, and
// flushes the window when a chunk fills it. `position` is WindowPos.
template <typename Flush>
inline void CopyMatch(uint8_t* window, uint32_t& position, uint32_t source, uint32_t length, Flush flush) {
    for (;;) {
        source &= kWindowMask;
        uint32_t chunk = kWindowSize - (source > position ? source : position);
        if (chunk > length) chunk = length;
        length -= chunk;
        CopyForward(window + position, window + source, chunk);
        position += chunk;
        source += chunk;
        if (position == kWindowSize) {
            flush();
            position = 0;
        }
        if (length == 0) return;
    }
}

// One code through the careful reader. Result 0 with *found set, or 1.
inline int16_t LookupCarefully(const DecodeEntry* table, int16_t bits, const DecodeEntry** found) {
    if (!table || !EnsureBits(uint16_t(bits))) return 1;
    const DecodeEntry* entry = table + (BitBuffer & LowBitMask[bits]);
    while (entry->op > OpLiteral) {
        if (entry->op == OpInvalid) return 1;
        DropBits(entry->bits);
        uint16_t subBits = uint16_t(LinkBits(entry->op));
        if (!EnsureBits(subBits)) return 1;
        entry = entry->link + (BitBuffer & LowBitMask[subBits]);
    }
    DropBits(entry->bits);
    *found = entry;
    return 0;
}

void FlushFullWindow() {
    FlushWindow(kWindowSize);
}

// One literal, back-reference or end of block, taking each byte through
// NextInputByte. Result 0 (end of block), 1 (damaged), or kContinueCarefully.
// Kept apart from the fast decoder, so that the fast one keeps its state in
// registers.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int16_t DecodeCarefully(const DecodeEntry* literalTable, const DecodeEntry* distanceTable,
                        int16_t literalBits, int16_t distanceBits) {
    const DecodeEntry* entry;
    if (LookupCarefully(literalTable, literalBits, &entry)) return 1;
    uint8_t* window = WindowBuffer;
    if (entry->op == OpLiteral) {
        window[WindowPos++] = uint8_t(entry->value);
        if (WindowPos == kWindowSize) {
            FlushWindow(kWindowSize);
            WindowPos = 0;
        }
        return kContinueCarefully;
    }
    if (entry->op == OpEndOfBlock) return 0;

    uint16_t extra;
    if (!ReadBits(entry->op, &extra)) return 1;
    uint32_t length = uint32_t(entry->value) + extra;
    if (LookupCarefully(distanceTable, distanceBits, &entry)) return 1;
    if (!ReadBits(entry->op, &extra)) return 1;
    uint32_t source = uint16_t(WindowPos - entry->value - extra);
    uint32_t position = WindowPos;
    CopyMatch(window, position, source, length, FlushFullWindow);
    WindowPos = uint16_t(position);
    return kContinueCarefully;
}

// Decodes while the input block holds at least kFastMinBytes. Result 0, 1,
// or kContinueCarefully; in every case the decoder's globals and the input
// stage are left as the careful decoder would have left them.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int16_t DecodeFast(const DecodeEntry* literalTable, const DecodeEntry* distanceTable, int16_t literalBits,
                   int16_t distanceBits) {
    uint8_t* const window = WindowBuffer;
    const uint8_t* entryInput;
    const uint8_t* in;
    uint32_t left;      // bytes left in the input block
    uint64_t bitBuffer;
    uint32_t bitCount;
    uint32_t lagBits;   // bits held beyond the careful reader's: see the top of the file
    uint32_t position;

    auto load = [&] {
        entryInput = in = InputPointer;
        left = InputCount;
        bitBuffer = BitBuffer;
        bitCount = BitCount;
        lagBits = 0;
        position = WindowPos;
    };
    // Gives back the bytes read ahead and stores the state where the careful
    // decoder keeps it.
    auto store = [&] {
        uint32_t ahead = lagBits >> 3;
        in -= ahead;
        left += ahead;
        bitCount -= ahead * 8;
        BitBuffer = uint32_t(bitBuffer & ((uint64_t(1) << bitCount) - 1));
        BitCount = uint16_t(bitCount);
        InputPointer = const_cast<uint8_t*>(in);
        InputCount = uint16_t(left);
        if (in != entryInput) InputByte = in[-1];
        WindowPos = uint16_t(position);
    };
    // The careful reader's EnsureBits(n), in account only.
    auto ensure = [&](uint32_t n) {
        uint32_t spare = bitCount - n;
        if (spare < lagBits) lagBits = spare;
    };
    auto drop = [&](uint32_t n) {
        bitBuffer >>= n;
        bitCount -= n;
    };
    auto flush = [&] {
        position = kWindowSize;
        store();
        FlushWindow(kWindowSize);
        WindowPos = 0;
        load();
    };

    load();
    const uint32_t literalMask = LowBitMask[literalBits];
    const uint32_t distanceMask = LowBitMask[distanceBits];
    int16_t result = kContinueCarefully;
    for (;;) {
        if (bitCount < kSymbolBits) {
            if (left < kFastMinBytes) break;
            bitBuffer |= Load64(in) << bitCount;
            uint32_t taken = (63 - bitCount) >> 3;
            in += taken;
            left -= taken;
            lagBits += taken * 8;
            bitCount |= 56;
        }

        ensure(uint32_t(literalBits));
        const DecodeEntry* entry = literalTable + (bitBuffer & literalMask);
        while (entry->op > OpLiteral) {
            if (entry->op == OpInvalid) goto damaged;
            drop(entry->bits);
            uint32_t subBits = LinkBits(entry->op);
            ensure(subBits);
            entry = entry->link + (bitBuffer & LowBitMask[subBits]);
        }
        drop(entry->bits);
        if (entry->op == OpLiteral) {
            window[position++] = uint8_t(entry->value);
            if (position == kWindowSize) flush();
            continue;
        }
        if (entry->op == OpEndOfBlock) {
            result = 0;
            break;
        }

        uint32_t extraBits = entry->op;
        ensure(extraBits);
        uint32_t length = entry->value + uint32_t(bitBuffer & LowBitMask[extraBits]);
        drop(extraBits);

        if (!distanceTable) goto damaged;
        ensure(uint32_t(distanceBits));
        entry = distanceTable + (bitBuffer & distanceMask);
        while (entry->op > OpLiteral) {
            if (entry->op == OpInvalid) goto damaged;
            drop(entry->bits);
            uint32_t subBits = LinkBits(entry->op);
            ensure(subBits);
            entry = entry->link + (bitBuffer & LowBitMask[subBits]);
        }
        drop(entry->bits);
        extraBits = entry->op;
        ensure(extraBits);
        uint32_t distance = entry->value + uint32_t(bitBuffer & LowBitMask[extraBits]);
        drop(extraBits);

        uint32_t source = (position - distance) & kWindowMask;
        if (source + length <= kWindowSize && position + length < kWindowSize) {
            CopyForward(window + position, window + source, length);
            position += length;
        } else {
            CopyMatch(window, position, source, length, flush);
        }
    }
    store();
    return result;

damaged:
    store();
    return 1;
}

}  // namespace

int16_t DecodeBlockData(const DecodeEntry* literalTable, const DecodeEntry* distanceTable,
                        int16_t literalBits, int16_t distanceBits) {
    if (!literalTable) return 1;  // a code set without codes: no lookup can succeed
    for (;;) {
        int16_t result;
        if (InputCount >= kFastEntryBytes) {
            result = DecodeFast(literalTable, distanceTable, literalBits, distanceBits);
            if (result != kContinueCarefully) return result;
        }
        result = DecodeCarefully(literalTable, distanceTable, literalBits, distanceBits);
        if (result != kContinueCarefully) return result;
    }
}
