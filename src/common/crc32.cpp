// CRC-32 of ZIP: the reflected polynomial 0xEDB88320, register preset to all
// ones by the caller, result complemented by the caller. One global register
// serves the stub self-check and every extracted member.
//
// Relies on nothing; BuildCrcTable runs once at start-up before the first
// UpdateCrc.
//
// Subtle: the byte-wise table (CrcTable, its own 1024-byte block) is the
// checksum's definition; the two faster ways give the same register for
// every input and only cut the chain of one dependent lookup per byte.
// Slicing: further tables derived from it fold several bytes per step: entry
// n of slice k is the register after the byte n has been followed by k zero
// bytes (16 bytes a step natively, 8 in the Windows stub, whose tables then
// take 7 KB instead of 15). Folding (x86-64 with PCLMULQDQ, chosen at
// start-up): the CRC is linear, so a 16-byte block may be replaced by its
// product with x^D mod P moved D bits further on, where it is XORed into the
// data standing there; four such lanes run side by side, then fold into one,
// and the last 16 bytes go through the byte table from a zero register.
#include "common/crc32.h"

#include "host/little_endian.h"

#if defined(__x86_64__) && !defined(_WIN32)
#define KELVOR_CRC_FOLDING 1
#include <immintrin.h>
#endif

uint32_t CrcRegister;
uint32_t CrcTable[256];
bool CrcFolding;

namespace {

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;  // the ZIP polynomial, bit-reversed
constexpr int kTableEntries = 256;
#if defined(_WIN32)
constexpr int kSlices = 8;  // bytes folded in per step of the table loop
#else
constexpr int kSlices = 16;
#endif

// Slices[k - 1][n]: the register for byte n followed by k zero bytes.
// Filled at the first sliced update: where the processor folds, the 15 KB
// are never touched and never become resident.
uint32_t Slices[kSlices - 1][kTableEntries];
bool SlicesBuilt;

void BuildSlices() {
    for (int n = 0; n < kTableEntries; ++n) {
        uint32_t value = CrcTable[n];
        for (int k = 0; k < kSlices - 1; ++k) {
            value = CrcTable[value & 0xFF] ^ (value >> 8);  // one more zero byte
            Slices[k][n] = value;
        }
    }
    SlicesBuilt = true;
}

inline uint32_t UpdateBytewise(uint32_t crc, const uint8_t* bytes, uint32_t count) {
    while (count-- > 0) crc = CrcTable[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Four little-endian words folded in at once: word w of the group ends
// (3 - w) * 4 bytes before the group's end.
inline uint32_t FoldWord(uint32_t value, int bytesAfter) {
    return Slices[bytesAfter + 2][value & 0xFF] ^ Slices[bytesAfter + 1][(value >> 8) & 0xFF] ^
           Slices[bytesAfter][(value >> 16) & 0xFF] ^
           (bytesAfter == 0 ? CrcTable[value >> 24] : Slices[bytesAfter - 1][value >> 24]);
}

uint32_t UpdateSliced(uint32_t crc, const uint8_t* bytes, uint32_t count) {
    if (!SlicesBuilt) BuildSlices();
    while (count >= kSlices) {
        uint32_t first = crc ^ host::Little32(bytes);
#if defined(_WIN32)
        crc = FoldWord(first, 4) ^ FoldWord(host::Little32(bytes + 4), 0);
#else
        crc = FoldWord(first, 12) ^ FoldWord(host::Little32(bytes + 4), 8) ^
              FoldWord(host::Little32(bytes + 8), 4) ^ FoldWord(host::Little32(bytes + 12), 0);
#endif
        bytes += kSlices;
        count -= kSlices;
    }
    return UpdateBytewise(crc, bytes, count);
}

#if KELVOR_CRC_FOLDING
constexpr uint32_t kFoldLanes = 64;  // bytes in the four lanes
constexpr uint32_t kFoldBlock = 16;  // bytes in one lane
// Multipliers that move a block D bits on: for its low half
// reflect32(x^(D+32) mod P) << 1, for its high half reflect32(x^(D-32) mod P)
// << 1 (P the unreflected polynomial 0x104C11DB7), for D = 512 (a lane past
// the other three) and D = 128 (the next block).
constexpr long long kFold512Low = 0x154442BD4, kFold512High = 0x1C6E41596;
constexpr long long kFold128Low = 0x1751997D0, kFold128High = 0x0CCAA009E;

__attribute__((target("pclmul,sse2"))) inline __m128i FoldBlock(__m128i block, __m128i multipliers) {
    return _mm_xor_si128(_mm_clmulepi64_si128(block, multipliers, 0x00),
                         _mm_clmulepi64_si128(block, multipliers, 0x11));
}

inline __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// At least kFoldLanes bytes; folds all whole 16-byte blocks.
__attribute__((target("pclmul,sse2"))) uint32_t UpdateFolded(uint32_t crc, const uint8_t* bytes,
                                                             uint32_t count) {
    __m128i lane0 = _mm_xor_si128(Load128(bytes), _mm_cvtsi32_si128(int(crc)));
    __m128i lane1 = Load128(bytes + 16), lane2 = Load128(bytes + 32), lane3 = Load128(bytes + 48);
    bytes += kFoldLanes;
    count -= kFoldLanes;
    const __m128i by512 = _mm_set_epi64x(kFold512High, kFold512Low);
    while (count >= kFoldLanes) {
        lane0 = _mm_xor_si128(FoldBlock(lane0, by512), Load128(bytes));
        lane1 = _mm_xor_si128(FoldBlock(lane1, by512), Load128(bytes + 16));
        lane2 = _mm_xor_si128(FoldBlock(lane2, by512), Load128(bytes + 32));
        lane3 = _mm_xor_si128(FoldBlock(lane3, by512), Load128(bytes + 48));
        bytes += kFoldLanes;
        count -= kFoldLanes;
    }
    const __m128i by128 = _mm_set_epi64x(kFold128High, kFold128Low);
    __m128i block = _mm_xor_si128(FoldBlock(lane0, by128), lane1);
    block = _mm_xor_si128(FoldBlock(block, by128), lane2);
    block = _mm_xor_si128(FoldBlock(block, by128), lane3);
    while (count >= kFoldBlock) {
        block = _mm_xor_si128(FoldBlock(block, by128), Load128(bytes));
        bytes += kFoldBlock;
        count -= kFoldBlock;
    }
    alignas(16) uint8_t last[kFoldBlock];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), block);
    return UpdateBytewise(UpdateBytewise(0, last, kFoldBlock), bytes, count);
}
#endif

}  // namespace

bool CpuCanFoldCrc() {
#if KELVOR_CRC_FOLDING
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}

void BuildCrcTable() {
    for (uint32_t n = 0; n < kTableEntries; ++n) {
        uint32_t value = n;
        for (int step = 0; step < 8; ++step) value = (value & 1) ? (value >> 1) ^ kCrcPolynomial : value >> 1;
        CrcTable[n] = value;
    }
    CrcFolding = CpuCanFoldCrc();
}

void UpdateCrc(const uint8_t* bytes, uint32_t count) {
#if KELVOR_CRC_FOLDING
    if (CrcFolding) {
        // Under four lanes the bytes go one at a time: at most 63 of them,
        // which is cheaper than making the slices resident for them.
        CrcRegister = count >= kFoldLanes ? UpdateFolded(CrcRegister, bytes, count)
                                          : UpdateBytewise(CrcRegister, bytes, count);
        return;
    }
#endif
    CrcRegister = UpdateSliced(CrcRegister, bytes, count);
}
