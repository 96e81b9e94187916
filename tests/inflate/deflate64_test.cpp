// Deflate64 on hand-made streams: length code 285 with its 16 extra bits,
// distance codes 30 and 31 reaching up to 64 KiB back, a dynamic block with
// 32 distance codes, the 64 KiB window's flushes, and the window allocated
// by the first Deflate64 stream only. Every stream is decoded with and
// without read-ahead (DecodeBothWays), so the fast decoder is held to the
// careful one; each one is also run as standard Deflate, which must refuse
// what only Deflate64 allows.
#include <gtest/gtest.h>

#include <csetjmp>

#include "decode_both_ways.h"
#include "decode_helpers.h"
#include "inflate/inflate.h"
#include "stream_builder.h"

using namespace streams;

namespace {

// What a byte-by-byte copy of a back-reference gives.
void Reference(std::vector<uint8_t>& out, int length, int distance) {
    for (int i = 0; i < length; i++) out.push_back(out[out.size() - size_t(distance)]);
}

std::vector<uint32_t> Counts(const Decoded& d) {
    std::vector<uint32_t> counts;
    for (const auto& f : d.flushes) counts.push_back(f.count);
    return counts;
}

// Stored blocks of pseudo-random bytes, then one fixed block (not last).
std::vector<uint8_t> RandomPrefix(BitWriter& w, size_t size) {
    std::vector<uint8_t> data(size);
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    for (size_t at = 0; at < size; at += 65535) {
        size_t n = size - at < 65535 ? size - at : 65535;
        StoredBlock(w, false, uint16_t(n), uint16_t(~n),
                    std::vector<uint8_t>(data.begin() + long(at), data.begin() + long(at + n)));
    }
    return data;
}

TEST(Deflate64, LengthCode285CarriesSixteenExtraBits) {
    for (int length : {259, 1000, 65536, 65538}) {
        BitWriter w;
        FixedHeader(w, true);
        FixedLiteral(w, 'x');
        FixedMatch64(w, length, 1);
        FixedLiteral(w, 'y');
        FixedEnd(w);
        std::vector<uint8_t> expected(size_t(length) + 1, 'x');
        expected.push_back('y');
        Decoded d = DecodeBothWays(w.Bytes(), true);
        EXPECT_EQ(d.result, 0) << length;
        EXPECT_EQ(d.output, expected) << length;
        std::vector<uint32_t> flushes;
        if (expected.size() >= 65536) flushes.push_back(65536);
        flushes.push_back(uint32_t(expected.size() % 65536));
        EXPECT_EQ(Counts(d), flushes) << length;  // the window is flushed when 64 KiB are full
    }
}

TEST(Deflate64, DistanceCodes30And31ReachUpTo64KiBBack) {
    BitWriter w;
    std::vector<uint8_t> expected = RandomPrefix(w, 70000);
    FixedHeader(w, true);
    // Many references in a row, so that the fast decoder takes most of them,
    // some across the window's end, then literals after them.
    const int distances[] = {32769, 40000, 49152, 49153, 60000, 65535, 65536, 100, 32768};
    for (int round = 0; round < 40; round++)
        for (int distance : distances) {
            int length = 3 + (round * 37 + distance) % 256;
            FixedMatch64(w, length, distance);
            Reference(expected, length, distance);
        }
    FixedMatch64(w, 40000, 65536);  // a long one: 285 and 31 in one step
    Reference(expected, 40000, 65536);
    for (int i = 0; i < 64; i++) {
        FixedLiteral(w, uint8_t(i));
        expected.push_back(uint8_t(i));
    }
    FixedEnd(w);

    Decoded d = DecodeBothWays(w.Bytes(), true);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.output, expected);
    EXPECT_EQ(d.inputTaken, w.Bytes().size());
    // Standard Deflate has no distance codes 30 and 31: damaged data.
    EXPECT_EQ(Decode(w.Bytes()).result, 1);
}

// The fixed code differs between the formats (length code 285, distance
// codes 30 and 31): streams of the two formats in turn each decode with
// their own format's fixed code, however often they alternate.
TEST(Deflate64, FixedCodesOfTheTwoFormatsTakeTurns) {
    // Deflate: length code 285 is 258 (no extra bits), here many times over.
    BitWriter plain;
    std::vector<uint8_t> plainExpected;
    FixedHeader(plain, true);
    for (int i = 0; i < 256; i++) {
        FixedLiteral(plain, uint8_t(i));
        plainExpected.push_back(uint8_t(i));
    }
    for (int i = 0; i < 200; i++) {
        FixedMatch(plain, 258, 256);
        Reference(plainExpected, 258, 256);
    }
    FixedEnd(plain);

    // Deflate64: references through distance code 30 (32769..49152).
    BitWriter wide;
    std::vector<uint8_t> wideExpected;
    FixedHeader(wide, true);
    for (int i = 0; i < 256; i++) {
        FixedLiteral(wide, uint8_t(255 - i));
        wideExpected.push_back(uint8_t(255 - i));
    }
    for (int i = 0; i < 160; i++) {  // lengths both formats read alike
        FixedMatch64(wide, 250, 256);
        Reference(wideExpected, 250, 256);
    }
    for (int i = 0; i < 100; i++) {
        FixedMatch64(wide, 20, 32769 + i * 7);
        Reference(wideExpected, 20, 32769 + i * 7);
    }
    FixedEnd(wide);

    for (int round = 0; round < 2; round++) {
        Decoded d = DecodeBothWays(plain.Bytes());
        EXPECT_EQ(d.result, 0) << round;
        EXPECT_EQ(d.output, plainExpected) << round;
        d = DecodeBothWays(wide.Bytes(), true);
        EXPECT_EQ(d.result, 0) << round;
        EXPECT_EQ(d.output, wideExpected) << round;
        // Distance code 30 stays invalid in standard Deflate.
        EXPECT_EQ(DecodeBothWays(wide.Bytes()).result, 1) << round;
    }
    // Literal/length codes 286 and 287 are invalid in both.
    for (int symbol : {286, 287}) {
        BitWriter w;
        FixedHeader(w, true);
        FixedSymbol(w, symbol);
        FixedEnd(w);
        EXPECT_EQ(DecodeBothWays(w.Bytes(), true).result, 1) << symbol;
        EXPECT_EQ(DecodeBothWays(w.Bytes()).result, 1) << symbol;
    }
}

TEST(Deflate64, DynamicBlockMayHave32DistanceCodes) {
    // 'a' (1 bit), end of block and length code 285 (2 bits each); distance
    // codes 0 (distance 1) and 31, one bit each.
    std::vector<int> lengths(257 + 29 + 32, 0);
    lengths['a'] = 1;
    lengths[256] = 2;
    lengths[285] = 2;
    lengths[286] = 1;
    lengths[286 + 31] = 1;
    BitWriter w;
    WriteDynamicHeader(w, true, {286, 32, Plain(lengths), {}});
    w.Code(0, 1);  // 'a'
    w.Code(3, 2);  // length code 285: 3 + 1000
    w.Bits(1000, 16);
    w.Code(0, 1);  // distance 1
    w.Code(3, 2);  // length code 285: 3 + 5
    w.Bits(5, 16);
    w.Code(1, 1);  // distance code 31: 49153 + 16383 = 65536, before the stream: the fresh window's zeros
    w.Bits(16383, 14);
    w.Code(2, 2);  // end of block
    std::vector<uint8_t> expected(1004, 'a');
    expected.insert(expected.end(), 8, 0);

    Decoded d = DecodeBothWays(w.Bytes(), true);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.output, expected);
    EXPECT_EQ(Decode(w.Bytes()).result, 1);  // HDIST above 29 in standard Deflate
}

TEST(Deflate64, WindowIsAllocatedByTheFirstDeflate64StreamOnly) {
    auto sizesOf = [](bool deflate64) {
        doubles::ResetHeapCounts();
        doubles::Feed({0x03, 0x00});
        EXPECT_EQ(deflate64 ? InflateStream64() : InflateStream(), 0);
        return doubles::AllocationSizes();
    };
    auto has64KiB = [](const std::vector<unsigned>& sizes) {
        for (unsigned s : sizes)
            if (s == 65536) return true;
        return false;
    };
    EXPECT_FALSE(has64KiB(sizesOf(false)));
    EXPECT_TRUE(has64KiB(sizesOf(true)));
    EXPECT_EQ(doubles::LiveBlocks(), 1);    // the window stays for the next member
    EXPECT_FALSE(has64KiB(sizesOf(true)));  // and is used again
    ReleaseDeflate64Window();
    EXPECT_EQ(doubles::LiveBlocks(), 0);
    ReleaseDeflate64Window();  // nothing left: nothing is freed twice
}

bool Inflate64Unwinds() {
    if (setjmp(doubles::UnwindPoint()) != 0) return true;
    InflateStream64();
    return false;
}

TEST(Deflate64, WindowThatCannotBeHadIsFatal) {
    doubles::Feed({0x03, 0x00});
    doubles::ResetHeapCounts();
    doubles::FailAllocation(1);
    EXPECT_TRUE(Inflate64Unwinds());
    doubles::FailAllocation(0);
    EXPECT_EQ(doubles::FatalText(), "Nicht gen\xC3\xBCgend Speicher");
    EXPECT_EQ(doubles::LiveBlocks(), 0);
    EXPECT_EQ(Decode64({0x03, 0x00}).result, 0);
}

}  // namespace
