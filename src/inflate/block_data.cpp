// The data of a Huffman-coded block: literals and back-references decoded
// into the window until the end-of-block code.
//
// Relies on: the tables of tables.cpp and the wide tables built from them
// (wide_tables.h), the bit input of decoder_state.h, the input block behind
// InputPointer/InputCount, FlushWindow.
//
// Subtle: two decoders that behave the same. The careful one takes every
// byte through NextInputByte as the bits are asked for, with the block's own
// tables; it runs near the end of an input block and at the end of the data.
// The fast one runs while the input block holds enough bytes: it keeps a
// 64-bit bit buffer in registers, loads it eight bytes at a time straight
// from the input block, reading ahead of the stream, and decodes with the
// wide tables, one lookup for most codes. Beside it, it keeps account of how
// far the careful reader would have read (`lagBits`: the bits it holds beyond
// what the careful reader's look-ahead would have taken, always a whole
// number of bytes plus the careful reader's own surplus below a byte; each
// wide cell says how far that look-ahead reached for its code). Before
// anything outside could see the input position (FlushWindow, the careful
// decoder, the end of the block) it gives the bytes it read ahead back to the
// input block, so the input stage stands exactly where the careful reader
// would stand and InputByte holds the byte it would have taken last; it then
// returns, and its caller flushes a full window or finishes a copy that
// wraps round the window's end. Back-references copy words where source and
// target are far enough apart, which gives the same bytes as copying one by
// one, and never write past their last byte; a chunk still never crosses the
// window's end.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/globals.h"
#include "inflate/decoder_state.h"
#include "inflate/wide_tables.h"

namespace {

constexpr int16_t kContinueCarefully = 3;  // the fast decoder stopped: input block nearly used up
constexpr int16_t kWindowFull = 4;         // the fast decoder stopped: the window waits to be flushed
constexpr int16_t kCopyPending = 5;        // the fast decoder stopped: a copy round the window's end waits
constexpr uint32_t kChainLiterals = 3;     // literals the fast decoder takes out of one refill
constexpr uint16_t kFastEntryBytes = 16;   // enter the fast decoder with at least this much input
// The fast decoder loads 8 bytes at a time (at least 56 bits); it stops when
// fewer remain and its bit buffer holds less than one step needs.
constexpr uint16_t kFastMinBytes = 8;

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

// For a target 1 to 7 bytes ahead of its source: the largest multiple of
// the distance (8 - 8 % distance) that a word of the repeating pattern may
// advance by, looked up rather than divided for.
constexpr uint8_t kPatternStride[8] = {0, 8, 8, 6, 8, 5, 6, 7};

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
inline void
CopyForward(uint8_t* target, const uint8_t* source, uint32_t n) {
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
        return;  // a distance of the whole window: each byte stays what it is
    } else if (apart > 0 && n >= 8) {
        // The target repeats the `apart` bytes before it: an 8-byte word of
        // that pattern, stored every `stride` bytes (a multiple of apart).
        if (apart == 1 && n >= 64) {
            std::memset(target, *source, n);
            return;
        }
        // The first eight bytes one by one make the pattern in place.
        for (int i = 0; i < 8; i++) target[i] = source[i];
        uint8_t pattern[8];
        std::memcpy(pattern, target, 8);
        const uint32_t stride = kPatternStride[apart];
        uint32_t done = stride;
        while (done + 8 <= n) {
            std::memcpy(target + done, pattern, 8);
            done += stride;
        }
        target += done;
        source += done;
        n -= done;
    }
    for (uint32_t i = 0; i < n; i++) target[i] = source[i];
}

#if defined(__SSE2__)
// Bytes 0..n-1 set in entry n: which bytes of a 16-byte move belong to a
// copy of n bytes.
struct CopyMasks {
    uint8_t bytes[17][16];
    constexpr CopyMasks() : bytes() {
        for (int n = 0; n <= 16; n++)
            for (int i = 0; i < 16; i++) bytes[n][i] = i < n ? 0xFF : 0;
    }
};
constexpr CopyMasks kCopyMasks;

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// CopyForward for the fast decoder, where most copies are short and their
// source lies 16 or more bytes away: 16-byte moves with no branch on the
// length up to 16 bytes. A copy of fewer bytes writes back the bytes behind
// it as they were, so nothing past the copy changes; so it needs 16 bytes of
// window (`size` bytes long) from both source and target.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
CopyShortOrFar(uint8_t* window, uint32_t size, uint32_t target, uint32_t source, uint32_t n) {
#if defined(__SSE2__)
    int32_t apart = int32_t(target) - int32_t(source);
    if (uint32_t(apart + 15) > 30 && target <= size - 16 && source <= size - 16) {
        uint8_t* to = window + target;
        const uint8_t* from = window + source;
        if (n <= 16) {
            __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCopyMasks.bytes[n]));
            Store16(to, _mm_or_si128(_mm_and_si128(mask, Load16(from)), _mm_andnot_si128(mask, Load16(to))));
            return;
        }
        // Longer: 16-byte moves, the last one ending with the copy; with
        // source and target 16 or more bytes apart each reads only bytes
        // whose final value is there (see CopyForward).
        uint32_t done = 0;
        do {
            Store16(to + done, Load16(from + done));
            done += 16;
        } while (done + 16 < n);
        Store16(to + n - 16, Load16(from + n - 16));
        return;
    }
#endif
    CopyForward(window + target, window + source, n);
}

// Copies a back-reference in chunks that stop at the window's end, and
// flushes the window when a chunk fills it. `position` is WindowPos.
inline void CopyMatch(uint32_t& position, uint32_t source, uint32_t length) {
    uint8_t* const window = Window;
    const uint32_t size = WindowSize;
    for (;;) {
        source &= size - 1;
        uint32_t chunk = size - (source > position ? source : position);
        if (chunk > length) chunk = length;
        length -= chunk;
        CopyForward(window + position, window + source, chunk);
        position += chunk;
        source += chunk;
        if (position == size) {
            FlushWindow(window, size);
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

// One literal, back-reference or end of block, taking each byte through
// NextInputByte. Result 0 (end of block), 1 (damaged), or kContinueCarefully.
// Kept apart from the fast decoder, so that the fast one keeps its state in
// registers.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int16_t
DecodeCarefully(const DecodeEntry* literalTable, const DecodeEntry* distanceTable, int16_t literalBits,
                int16_t distanceBits) {
    const DecodeEntry* entry;
    if (LookupCarefully(literalTable, literalBits, &entry)) return 1;
    if (entry->op == OpLiteral) {
        Window[WindowPos++] = uint8_t(entry->value);
        if (WindowPos == WindowSize) {
            FlushWindow(Window, WindowSize);
            WindowPos = 0;
        }
        return kContinueCarefully;
    }
    if (entry->op == OpEndOfBlock) return 0;

    uint16_t extra;
    if (!ReadBits(ExtraBits(entry->op, true), &extra)) return 1;
    uint32_t length = uint32_t(entry->value) + extra;
    if (LookupCarefully(distanceTable, distanceBits, &entry)) return 1;
    if (!ReadBits(entry->op, &extra)) return 1;
    // Deflate64's longest distance, 65536, stands for the same position.
    uint32_t source = (WindowPos - entry->value - extra) & (WindowSize - 1);
    uint32_t position = WindowPos;
    CopyMatch(position, source, length);
    WindowPos = position;
    return kContinueCarefully;
}

// A back-reference the fast decoder left to its caller: one that wraps round
// the window's end on either side, which needs a flush or chunks.
uint32_t PendingSource, PendingLength;

// Decodes while the input block holds at least kFastMinBytes, with the wide
// tables (wide_tables.h), in the stream's window (32 or 64 KiB). Result 0, 1,
// kContinueCarefully, kWindowFull (the last literal filled the window) or
// kCopyPending (PendingSource and PendingLength wait to be copied); in every
// case the decoder's globals and the input stage are left as the careful
// decoder would have left them. It calls nothing, so that its state stays in
// registers. The window's size is read once, into a register: one copy of
// this function serves both formats (a copy per size made the Windows stub
// 2.4 KB larger and Deflate no faster).
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int16_t
DecodeFast(const uint32_t* const literals, const uint32_t* const distances) {
    const uint32_t size = WindowSize;
    const uint32_t mask = size - 1;
    uint8_t* const window = Window;
    const uint8_t* const entryInput = InputPointer;
    const uint8_t* const inEnd = entryInput + InputCount;
    const uint8_t* const inLimit = inEnd - kFastMinBytes;  // the last place a refill may load from
    const uint8_t* in = entryInput;
    uint64_t bitBuffer = BitBuffer;
    uint32_t bitCount = BitCount;
    uint32_t lagBits = 0;  // bits held beyond the careful reader's: see the top of the file
    uint32_t position = WindowPos;
    constexpr uint32_t literalMask = (uint32_t(1) << kWideLiteralBits) - 1;
    constexpr uint32_t distanceMask = (uint32_t(1) << kWideDistanceBits) - 1;
    int16_t result = kContinueCarefully;
    uint32_t cell;

    // Tops the bit buffer up to 56..63 bits with one 8-byte load; the caller
    // has made sure that 8 bytes are left.
    auto refill = [&] {
        bitBuffer |= Load64(in) << bitCount;
        uint32_t taken = (63 - bitCount) >> 3;
        in += taken;
        lagBits += taken * 8;
        bitCount |= 56;
    };
    // Takes a final cell: drops its bits and keeps the careful reader's
    // look-ahead in account.
    auto drop = [&](uint32_t c) {
        bitBuffer >>= WideConsume(c);
        bitCount -= WideConsume(c);
    };
    // The careful reader's look-ahead for the cell just dropped.
    auto account = [&](uint32_t c) {
        uint32_t spare = bitCount - WideLookAhead(c);
        if (spare < lagBits) lagBits = spare;
    };
    auto take = [&](uint32_t c) {
        drop(c);
        account(c);
    };
    // The base plus the extra bits behind the code, of a cell taken from
    // the bits `taken`.
    auto valueOf = [](uint32_t c, uint64_t taken) {
        uint32_t field = uint32_t(taken & ((uint64_t(1) << WideConsume(c)) - 1));
        return (c >> kWideValueShift) + (field >> WideCodeBits(c));
    };
    // Follows a link into its sub-table of `linkBits` index bits.
    auto follow = [&](const uint32_t* table, uint32_t link, uint32_t linkBits) {
        bitBuffer >>= WideConsume(link);
        bitCount -= WideConsume(link);
        return table[WideValue(link) + (bitBuffer & ((uint32_t(1) << linkBits) - 1))];
    };

    // At `reload` the next cell is not looked up yet; in the loop it is, and
    // the bit buffer holds at least 56 bits: enough for a whole step, a
    // literal/length code and a distance code with their extra bits
    // (15 + 5 + 15 + 14 = 49 bits; Deflate64's length code with 16 extra
    // bits goes to the careful decoder), and all 64 bits are stream bits, so
    // the 11 of the next lookup are there too.
reload:
    if (in > inLimit) goto done;
    refill();
    cell = literals[bitBuffer & literalMask];
    for (;;) {
        if (cell & kWideLiteral) {
            if (position >= size - kChainLiterals) {
                // Near the window's end: one literal, then the check.
                take(cell);
                window[position++] = uint8_t(cell >> kWideValueShift);
                if (position == size) goto windowFull;
                cell = literals[bitBuffer & literalMask];
            } else {
                // Up to three literals of at most 15 bits out of one refill;
                // the third leaves at least 11 bits for the next lookup.
                // Only the last one's look-ahead is kept in account: a
                // careful lookup reaches its table's root bits or more, and
                // what a literal's lookup reached beyond its own bits is
                // less than that (no sub-table has more index bits than the
                // root), so of literals in a row the last reaches farthest.
                uint32_t last = cell;
                drop(cell);
                window[position++] = uint8_t(cell >> kWideValueShift);
                cell = literals[bitBuffer & literalMask];
                if (cell & kWideLiteral) {
                    last = cell;
                    drop(cell);
                    window[position++] = uint8_t(cell >> kWideValueShift);
                    cell = literals[bitBuffer & literalMask];
                    if (cell & kWideLiteral) {
                        last = cell;
                        drop(cell);
                        window[position++] = uint8_t(cell >> kWideValueShift);
                        cell = literals[bitBuffer & literalMask];
                    }
                }
                account(last);
            }
            if (in > inLimit) goto done;
            refill();
            continue;
        }
        if (cell & kWideSpecial) {
            if (WideValue(cell) > kWideCareful) {
                const uint64_t linkedBuffer = bitBuffer;
                const uint32_t linkedCount = bitCount;
                cell = follow(literals, cell, WideCodeBits(cell));
                if (cell & kWideLiteral) {
                    take(cell);
                    window[position++] = uint8_t(cell >> kWideValueShift);
                    if (position == size) goto windowFull;
                    goto reload;
                }
                if ((cell & kWideSpecial) && WideValue(cell) == kWideCareful) {
                    // Back to before the link: the careful decoder takes the whole code.
                    bitBuffer = linkedBuffer;
                    bitCount = linkedCount;
                    goto done;
                }
            }
            if (cell & kWideSpecial) {
                if (WideValue(cell) == kWideCareful) goto done;
                if (WideValue(cell) != kWideEndOfBlock) goto damaged;
                take(cell);
                result = 0;
                goto done;
            }
        }

        // A length, then its distance.
        uint64_t taken = bitBuffer;
        take(cell);
        uint32_t length = valueOf(cell, taken);

        cell = distances[bitBuffer & distanceMask];
        if (WideDistanceSpecial(cell)) {
            if (WideValue(cell) == kWideInvalid) goto damaged;
            cell = follow(distances, cell, WideDistanceLinkBits(cell));
            if (WideDistanceSpecial(cell)) goto damaged;
        }
        taken = bitBuffer;
        take(cell);
        uint32_t distance = valueOf(cell, taken);

        uint32_t source = (position - distance) & mask;
        if (source + length > size || position + length >= size) {
            PendingSource = source;
            PendingLength = length;
            result = kCopyPending;
            goto done;
        }
        // The next cell is looked up before the copy and the refill, which
        // then overlap the lookup's latency. Its bits are there: a refill
        // fills all 64 bits of the buffer with stream bytes (it counts only
        // whole bytes), and a step takes at most 48 of them.
        cell = literals[bitBuffer & literalMask];
        if (in > inLimit) {
            CopyShortOrFar(window, size, position, source, length);
            position += length;
            goto done;
        }
        CopyShortOrFar(window, size, position, source, length);
        position += length;
        refill();
    }

windowFull:
    result = kWindowFull;
    goto done;

damaged:
    take(cell);  // an invalid code: no bits, but the careful reader's look-ahead
    result = 1;

done:
    // Give back the bytes read ahead and store the state where the careful
    // decoder keeps it.
    uint32_t ahead = lagBits >> 3;
    in -= ahead;
    bitCount -= ahead * 8;
    BitBuffer = uint32_t(bitBuffer & ((uint64_t(1) << bitCount) - 1));
    BitCount = uint16_t(bitCount);
    InputPointer = const_cast<uint8_t*>(in);
    InputCount = uint16_t(inEnd - in);
    if (in != entryInput) InputByte = in[-1];
    WindowPos = position;
    return result;
}

}  // namespace

int16_t DecodeBlockData(const DecodeEntry* literalTable, const DecodeEntry* distanceTable,
                        int16_t literalBits, int16_t distanceBits, WideSet& wide) {
    if (!literalTable) return 1;  // a code set without codes: no lookup can succeed
    // The wide tables are built when the fast decoder first runs for these
    // codes; a block that never has enough input at hand does without them.
    for (;;) {
        int16_t result;
        if (InputCount >= kFastEntryBytes) {
            if (wide.state == kWideUnbuilt)
                wide.state = BuildWideTable(literalTable, literalBits, true, wide.literals, kWideLiteralBits,
                                            wide.literalCells) &&
                                     BuildWideTable(distanceTable, distanceBits, false, wide.distances,
                                                    kWideDistanceBits, wide.distanceCells)
                                 ? kWideFits
                                 : kWideTooLarge;
            if (wide.state == kWideFits) {
                result = DecodeFast(wide.literals, wide.distances);
                if (result == kWindowFull) {
                    FlushWindow(Window, WindowSize);
                    WindowPos = 0;
                    continue;
                }
                if (result == kCopyPending) {
                    uint32_t position = WindowPos;
                    CopyMatch(position, PendingSource, PendingLength);
                    WindowPos = position;
                    continue;
                }
                if (result != kContinueCarefully) return result;
            }
        }
        result = DecodeCarefully(literalTable, distanceTable, literalBits, distanceBits);
        if (result != kContinueCarefully) return result;
    }
}
