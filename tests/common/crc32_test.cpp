// The CRC-32 against zlib's, both ways it can go (folding by carry-less
// multiplication where the processor has it, slicing through tables), on
// lengths that exercise their steps and byte-wise tails and on unaligned
// starts; and the byte table that defines it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "common/crc32.h"

namespace {

uint32_t OurCrc(const uint8_t* bytes, uint32_t count) {
    CrcRegister = kCrcPreset;
    UpdateCrc(bytes, count);
    return CrcRegister ^ kCrcPreset;
}

TEST(Crc32, ByteTableIsTheReflectedZipPolynomialsTable) {
    BuildCrcTable();
    EXPECT_EQ(sizeof(CrcTable), 1024u);
    EXPECT_EQ(CrcTable[0], 0u);
    EXPECT_EQ(CrcTable[1], 0x77073096u);
    EXPECT_EQ(CrcTable[128], 0xEDB88320u);  // one step: the polynomial itself
    EXPECT_EQ(CrcTable[255], 0x2D02EF8Du);
    // The byte-wise update over the table is the checksum.
    uint32_t crc = kCrcPreset;
    for (uint8_t b : {'1', '2', '3', '4', '5', '6', '7', '8', '9'})
        crc = CrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    EXPECT_EQ(crc ^ kCrcPreset, 0xCBF43926u);
}

TEST(Crc32, MatchesZlibOnEveryLengthAndAlignmentBothWays) {
    BuildCrcTable();
    std::mt19937 noise(7);
    std::vector<uint8_t> data(4096 + 64);
    for (uint8_t& b : data) b = static_cast<uint8_t>(noise());
    std::vector<bool> ways = {false};
    if (CpuCanFoldCrc()) ways.push_back(true);
    for (bool folding : ways) {
        CrcFolding = folding;
        for (uint32_t start = 0; start < 16; ++start) {
            for (uint32_t length : {0u,  1u,  7u,  8u,   9u,   15u,  16u,  17u,   31u,   63u,   64u,
                                    65u, 79u, 80u, 127u, 128u, 129u, 191u, 2047u, 2048u, 2049u, 4096u}) {
                uint32_t expected = static_cast<uint32_t>(crc32(0, data.data() + start, length));
                EXPECT_EQ(OurCrc(data.data() + start, length), expected)
                    << "folding " << folding << " start " << start << " length " << length;
            }
        }
    }
    BuildCrcTable();
}

TEST(Crc32, KnownCheckValueAndPiecewiseUpdate) {
    BuildCrcTable();
    const uint8_t check[] = "123456789";
    EXPECT_EQ(OurCrc(check, 9), 0xCBF43926u);
    // The register carries over between calls, as block after block of a
    // member, whichever way each call goes.
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    CrcRegister = kCrcPreset;
    UpdateCrc(data.data(), 3);
    UpdateCrc(data.data() + 3, 100);
    UpdateCrc(data.data() + 103, 197);
    EXPECT_EQ(CrcRegister ^ kCrcPreset, static_cast<uint32_t>(crc32(0, data.data(), 300)));
}

}  // namespace
