// The CRC-32 against zlib's on lengths that exercise both the eight-byte
// steps and the byte-wise tail, and unaligned starts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "common/crc32.h"

namespace {

uint32_t OurCrc(const uint8_t* bytes, uint32_t count) {
    CrcRegister = 0xFFFFFFFFu;
    UpdateCrc(bytes, count);
    return CrcRegister ^ 0xFFFFFFFFu;
}

TEST(Crc32, MatchesZlibOnEveryLengthAndAlignment) {
    BuildCrcTable();
    std::mt19937 noise(7);
    std::vector<uint8_t> data(4096 + 16);
    for (uint8_t& b : data) b = static_cast<uint8_t>(noise());
    for (uint32_t start = 0; start < 8; ++start) {
        for (uint32_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 2047u, 2048u, 2049u, 4096u}) {
            uint32_t expected = static_cast<uint32_t>(crc32(0, data.data() + start, length));
            EXPECT_EQ(OurCrc(data.data() + start, length), expected) << "start " << start << " length " << length;
        }
    }
}

TEST(Crc32, KnownCheckValueAndPiecewiseUpdate) {
    BuildCrcTable();
    const uint8_t check[] = "123456789";
    EXPECT_EQ(OurCrc(check, 9), 0xCBF43926u);
    // The register carries over between calls, as block after block of a member.
    CrcRegister = 0xFFFFFFFFu;
    UpdateCrc(check, 3);
    UpdateCrc(check + 3, 6);
    EXPECT_EQ(CrcRegister ^ 0xFFFFFFFFu, 0xCBF43926u);
}

}  // namespace
