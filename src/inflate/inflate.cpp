// The Deflate decoder (RFC 1951): one raw stream, block by block, from the
// input stage through the 32 KB window into the output stage; or a Deflate64
// stream (the same format with a 64 KiB window, length code 285 carrying 16
// extra bits for lengths up to 65538, and distance codes 30 and 31) through a
// window of its own, allocated by the first such stream. This file holds
// the stream loop, the block headers, stored blocks and the construction of
// the fixed and dynamic codes; block_data.cpp decodes the Huffman-coded data.
//
// Relies on: NextInputByte (the input stage), FlushWindow (the output stage),
// BuildDecodeTable/FreeDecodeTables, and WindowBuffer allocated at start-up.
//
// Subtle: the window is handed on only when it is full and once at the end of
// the stream, so the output stage always takes its bytes from position 0 and
// a damaged stream leaves its last partial window unwritten. The window keeps
// its content between streams: a distance reaching back before the start of a
// stream copies what an earlier stream left there (or the zeros of start-up).
// FlushWindow may unwind out of the middle of a block (a failed write, a
// cancel); the tables of a dynamic block are kept in the Live pointers below
// so that the next stream can release them. The fixed code's tables are
// built once per format and kept for the run (FixedCodes below).
#include "inflate/inflate.h"

#include <cstring>

#include "common/driver_calls.h"
#include "common/globals.h"
#include "host/host.h"
#include "inflate/decoder_state.h"
#include "inflate/wide_tables.h"

uint32_t BitBuffer;
uint16_t BitCount;
uint8_t* Window;
uint32_t WindowSize;
uint32_t WindowPos;
uint16_t InputByte;
uint16_t FillerTaken;

const uint16_t LowBitMask[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                                 0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

namespace {

// The order in which a dynamic block sends the code-length code's lengths.
const uint16_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Literal/length codes 257..285 (RFC 1951, 3.2.5); 286 and 287 are invalid.
// Deflate64 differs in code 285 only: base 3 and 16 extra bits.
const uint16_t LengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint16_t LengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,         2,        2,
                                  3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, OpInvalid, OpInvalid};
const uint16_t LengthBase64[31] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19, 23, 27, 31,
                                   35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3,  0,  0};
const uint16_t LengthExtra64[31] = {0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    1,
                                    1,
                                    1,
                                    1,
                                    2,
                                    2,
                                    2,
                                    2,
                                    3,
                                    3,
                                    3,
                                    3,
                                    4,
                                    4,
                                    4,
                                    4,
                                    5,
                                    5,
                                    5,
                                    5,
                                    OpLongLength,
                                    OpInvalid,
                                    OpInvalid};
// Distance codes 0..29; Deflate64 adds 30 and 31, which reach 64 KiB back.
const uint16_t DistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                   49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                   2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
const uint16_t DistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

constexpr int16_t LiteralLookupBits = 9;   // root bits of a dynamic literal/length table
constexpr int16_t DistanceLookupBits = 6;  // root bits of a dynamic distance table
constexpr int16_t FixedLiteralBits = 7;    // fixed literal/length code: its 7-bit codes in the root
constexpr int16_t FixedDistanceBits = 5;   // fixed distance code: all codes are 5 bits
constexpr int16_t CodeLengthBits = 7;      // code-length code: its longest possible code

constexpr uint16_t kFixedSymbols = 288;
constexpr uint16_t kCodeLengthSymbols = 19;
constexpr uint16_t kSimpleLiterals = 257;  // literals and end of block decode as plain symbols
constexpr uint16_t kMaxLiteralCodes = 286;
constexpr uint16_t kMaxDistanceCodes = 30;
constexpr uint16_t kMaxDistanceCodes64 = 32;

// The fixed code's cells in both table forms. Careful tables: a 7-bit
// literal/length root (129 cells) with 76 sub-tables of 1 bit (3 cells) and
// 28 of 2 bits (5 cells), and one 5-bit distance table (33 cells). Wide
// tables: the roots alone, as no fixed code is longer than their index bits.
constexpr uint32_t kFixedCells = 129 + 76 * 3 + 28 * 5 + 33;
constexpr int kFixedWideLiteralCells = 1 << kWideLiteralBits;
constexpr int kFixedWideDistanceCells = 1 << kWideDistanceBits;
static_assert(9 <= kWideLiteralBits && FixedDistanceBits <= kWideDistanceBits,
              "the fixed code's wide tables need no sub-tables");

// The fixed code of one format, built by its first fixed block and kept for
// the following ones of the run: its codes never change, and small members
// are mostly one fixed block each. Its storage is its own, so the sets of
// dynamic blocks never meet it, and no unwind can leave it half built (its
// tables count only once complete; the wide ones are built whole or not).
struct FixedCodes {
    DecodeEntry* literals;  // null until built
    DecodeEntry* distances;
    int16_t literalBits;
    int16_t distanceBits;
    WideSet wide;
    DecodeEntry cells[kFixedCells];
    uint32_t wideLiterals[kFixedWideLiteralCells];
    uint32_t wideDistances[kFixedWideDistanceCells];
};
// Zero until built, so they take no room in the program file.
FixedCodes FixedDeflate;
FixedCodes FixedDeflate64;

// What tells the two formats apart, for the stream being decoded.
struct Format {
    const uint16_t* lengthBase;
    const uint16_t* lengthExtra;
    uint16_t distanceCodes;  // distance codes in use: the fixed code's and a dynamic block's limit
    uint32_t windowSize;
    FixedCodes* fixed;
};
const Format kDeflate = {LengthBase, LengthExtra, kMaxDistanceCodes, kWindowSize, &FixedDeflate};
const Format kDeflate64 = {LengthBase64, LengthExtra64, kMaxDistanceCodes64, kWindow64Size, &FixedDeflate64};
const Format* StreamFormat = &kDeflate;

// Deflate64's window: allocated by the first Deflate64 stream, kept until
// ReleaseDeflate64Window. Exactly 64 KiB: the decoders never write past it.
uint8_t* Window64;

// The tables of the block being decoded. Released at the end of the block,
// or by the next stream when an unwind abandoned the block.
DecodeEntry* LiveCodeLengths;
DecodeEntry* LiveLiterals;
DecodeEntry* LiveDistances;

void ReleaseLiveTables() {
    FreeDecodeTables(LiveCodeLengths);
    FreeDecodeTables(LiveLiterals);
    FreeDecodeTables(LiveDistances);
    LiveCodeLengths = LiveLiterals = LiveDistances = nullptr;
}

int16_t CopyStoredBlock() {
    DropBits(BitCount & 7);
    uint16_t length;
    if (!ReadBits(16, &length) || !EnsureBits(16)) return 1;
    if (length != uint16_t(~BitBuffer)) return 1;
    DropBits(16);

    uint8_t* window = Window;
    while (length != 0) {
        uint16_t chunk;
        if (BitCount == 0 && InputCount != 0) {
            // The bit buffer is empty: the bytes come straight from the input
            // block, exactly those NextInputByte would hand out one by one.
            chunk = length;
            if (chunk > InputCount) chunk = InputCount;
            if (chunk > WindowSize - WindowPos) chunk = uint16_t(WindowSize - WindowPos);
            std::memcpy(window + WindowPos, InputPointer, chunk);
            InputPointer += chunk;
            InputCount = uint16_t(InputCount - chunk);
            InputByte = InputPointer[-1];
        } else {
            if (!EnsureBits(8)) return 1;
            window[WindowPos] = uint8_t(BitBuffer);
            DropBits(8);
            chunk = 1;
        }
        WindowPos += chunk;
        length = uint16_t(length - chunk);
        if (WindowPos == WindowSize) {
            FlushWindow(Window, WindowSize);
            WindowPos = 0;
        }
    }
    return 0;
}

// Builds the fixed code's tables of the stream's format from its code
// lengths, into the format's own storage.
void BuildFixedCodes(FixedCodes& fixed) {
    uint16_t lengths[kFixedSymbols];
    uint16_t symbol = 0;
    for (; symbol < 144; symbol++) lengths[symbol] = 8;
    for (; symbol < 256; symbol++) lengths[symbol] = 9;
    for (; symbol < 280; symbol++) lengths[symbol] = 7;
    for (; symbol < kFixedSymbols; symbol++) lengths[symbol] = 8;
    DecodeEntry *literals, *distances;
    KeepTablesIn(fixed.cells, kFixedCells);
    fixed.literalBits = FixedLiteralBits;
    BuildDecodeTable(lengths, kFixedSymbols, kSimpleLiterals, StreamFormat->lengthBase,
                     StreamFormat->lengthExtra, &literals, &fixed.literalBits);

    const uint16_t distanceCount = StreamFormat->distanceCodes;
    for (symbol = 0; symbol < distanceCount; symbol++) lengths[symbol] = 5;
    fixed.distanceBits = FixedDistanceBits;
    // Incomplete in Deflate (codes 30 and 31 are unused); accepted for this
    // code only. Deflate64 uses all 32.
    BuildDecodeTable(lengths, distanceCount, 0, DistanceBase, DistanceExtra, &distances, &fixed.distanceBits);
    KeepTablesIn(nullptr, 0);
    fixed.wide = {fixed.wideLiterals, fixed.wideDistances, kFixedWideLiteralCells, kFixedWideDistanceCells,
                  kWideUnbuilt};
    fixed.distances = distances;
    fixed.literals = literals;
}

int16_t DecodeFixedBlock() {
    FixedCodes& fixed = *StreamFormat->fixed;
    if (!fixed.literals) BuildFixedCodes(fixed);
    return DecodeBlockData(fixed.literals, fixed.distances, fixed.literalBits, fixed.distanceBits,
                           fixed.wide);
}

// Reads the literal/length and distance code lengths with the code-length
// code. Result 0, or 1 for damaged data.
int16_t ReadCodeLengths(uint16_t* lengths, uint16_t total, int16_t bits) {
    const DecodeEntry* table = LiveCodeLengths;
    uint16_t i = 0;
    uint16_t previous = 0;
    while (i < total) {
        if (!table || !EnsureBits(uint16_t(bits))) return 1;
        const DecodeEntry& entry = table[BitBuffer & LowBitMask[bits]];
        DropBits(entry.bits);
        if (entry.op == OpInvalid) return 1;
        uint16_t symbol = entry.value;
        if (symbol < 16) {
            lengths[i++] = symbol;
            previous = symbol;
            continue;
        }
        uint16_t repeat, fill;
        if (symbol == 16) {
            if (!ReadBits(2, &repeat)) return 1;
            repeat = uint16_t(repeat + 3);
            fill = previous;
        } else if (symbol == 17) {
            if (!ReadBits(3, &repeat)) return 1;
            repeat = uint16_t(repeat + 3);
            fill = previous = 0;
        } else {
            if (!ReadBits(7, &repeat)) return 1;
            repeat = uint16_t(repeat + 11);
            fill = previous = 0;
        }
        if (i + repeat > total) return 1;
        while (repeat--) lengths[i++] = fill;
    }
    return 0;
}

int16_t DecodeDynamicBlock() {
    uint16_t literalCount, distanceCount, codeLengthCount;
    if (!ReadBits(5, &literalCount) || !ReadBits(5, &distanceCount) || !ReadBits(4, &codeLengthCount))
        return 1;
    literalCount = uint16_t(literalCount + 257);
    distanceCount = uint16_t(distanceCount + 1);
    codeLengthCount = uint16_t(codeLengthCount + 4);
    if (literalCount > kMaxLiteralCodes || distanceCount > StreamFormat->distanceCodes) return 1;

    uint16_t lengths[kMaxLiteralCodes + kMaxDistanceCodes64];
    uint16_t j = 0;
    for (; j < codeLengthCount; j++)
        if (!ReadBits(3, &lengths[CodeLengthOrder[j]])) return 1;
    for (; j < kCodeLengthSymbols; j++) lengths[CodeLengthOrder[j]] = 0;

    int16_t codeLengthBits = CodeLengthBits;
    int16_t result = BuildDecodeTable(lengths, kCodeLengthSymbols, kCodeLengthSymbols, nullptr, nullptr,
                                      &LiveCodeLengths, &codeLengthBits);
    if (result == 0)
        result = ReadCodeLengths(lengths, uint16_t(literalCount + distanceCount), codeLengthBits);
    FreeDecodeTables(LiveCodeLengths);
    LiveCodeLengths = nullptr;
    if (result != 0) return result;

    int16_t literalBits = LiteralLookupBits;
    result = BuildDecodeTable(lengths, literalCount, kSimpleLiterals, StreamFormat->lengthBase,
                              StreamFormat->lengthExtra, &LiveLiterals, &literalBits);
    if (result == 0) {
        int16_t distanceBits = DistanceLookupBits;
        result = BuildDecodeTable(lengths + literalCount, distanceCount, 0, DistanceBase, DistanceExtra,
                                  &LiveDistances, &distanceBits);
        WideSet wide = {WideLiterals, WideDistances, kWideLiteralCells, kWideDistanceCells, kWideUnbuilt};
        if (result == 0)
            result = DecodeBlockData(LiveLiterals, LiveDistances, literalBits, distanceBits, wide);
    }
    ReleaseLiveTables();
    return result;
}

// One block: its header, then its data. `last` receives the last-block flag.
int16_t DecodeBlock(uint16_t* last) {
    uint16_t type;
    if (!ReadBits(1, last) || !ReadBits(2, &type)) return 1;
    switch (type) {
        case 0:
            return CopyStoredBlock();
        case 1:
            return DecodeFixedBlock();
        case 2:
            return DecodeDynamicBlock();
        default:
            return 2;
    }
}

}  // namespace

void FreeAbandonedTables() { ReleaseLiveTables(); }

namespace {

// One stream of either format through `window`.
int16_t Inflate(const Format& format, uint8_t* window) {
    ReleaseLiveTables();  // left behind by a stream that an unwind abandoned
    StreamFormat = &format;
    Window = window;
    WindowSize = format.windowSize;
    BitBuffer = 0;
    BitCount = 0;
    WindowPos = 0;
    FillerTaken = 0;
    uint16_t last = 0;
    do {
        int16_t result = DecodeBlock(&last);
        if (result != 0) return result;
    } while (!last);
    FlushWindow(Window, WindowPos);
    return 0;
}

}  // namespace

int16_t InflateStream() { return Inflate(kDeflate, WindowBuffer); }

int16_t InflateStream64() {
    if (!Window64) {
        Window64 = static_cast<uint8_t*>(host::LocalAlloc(host::LMEM_ZEROINIT, kWindow64Size));
        if (!Window64) FatalMessage(kOutOfMemory);
    }
    return Inflate(kDeflate64, Window64);
}

void ReleaseDeflate64Window() {
    if (Window64) host::LocalFree(Window64);
    Window64 = nullptr;
}
