// CRC-32 of ZIP: the reflected polynomial 0xEDB88320, register preset to all
// ones by the caller, result complemented by the caller. One global register
// serves the stub self-check and every extracted member.
//
// Relies on nothing; BuildCrcTable runs once at start-up before the first
// UpdateCrc.
//
// Subtle: the byte-wise table (CrcTable, its own 1024-byte block) is the
// checksum's definition. The seven further tables are derived from it so that
// eight bytes can be folded in per step ("slicing by eight"): entry n of
// table k is the register after the byte n has been followed by k zero
// bytes. Both ways give the same register for every input; the slices only
// save the dependency chain of one table lookup per byte.
#include "common/crc32.h"

#include "host/little_endian.h"

uint32_t CrcRegister;

namespace {

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;  // the ZIP polynomial, bit-reversed
constexpr int kTableEntries = 256;
constexpr int kSlices = 8;  // bytes folded in per step of the fast loop

// CrcTable: the byte-wise table, 256 entries = 1024 bytes.
uint32_t CrcTable[kTableEntries];
// Slices[k - 1][n]: the register for byte n followed by k zero bytes.
uint32_t Slices[kSlices - 1][kTableEntries];

}  // namespace

void BuildCrcTable() {
    for (uint32_t n = 0; n < kTableEntries; ++n) {
        uint32_t value = n;
        for (int step = 0; step < 8; ++step)
            value = (value & 1) ? (value >> 1) ^ kCrcPolynomial : value >> 1;
        CrcTable[n] = value;
    }
    for (int n = 0; n < kTableEntries; ++n) {
        uint32_t value = CrcTable[n];
        for (int k = 0; k < kSlices - 1; ++k) {
            value = CrcTable[value & 0xFF] ^ (value >> 8);  // one more zero byte
            Slices[k][n] = value;
        }
    }
}

void UpdateCrc(const uint8_t* bytes, uint32_t count) {
    uint32_t crc = CrcRegister;
    while (count >= kSlices) {
        uint32_t low = crc ^ host::Little32(bytes);
        uint32_t high = host::Little32(bytes + 4);
        crc = Slices[6][low & 0xFF] ^ Slices[5][(low >> 8) & 0xFF] ^
              Slices[4][(low >> 16) & 0xFF] ^ Slices[3][low >> 24] ^
              Slices[2][high & 0xFF] ^ Slices[1][(high >> 8) & 0xFF] ^
              Slices[0][(high >> 16) & 0xFF] ^ CrcTable[high >> 24];
        bytes += kSlices;
        count -= kSlices;
    }
    while (count-- > 0)
        crc = CrcTable[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    CrcRegister = crc;
}
