// Streams made by zlib and libdeflate at every level and strategy decode to
// their input, with the window flushed exactly when full and once at the end,
// and with the input stage left right behind the stream; the same holds
// whatever size the input blocks have, so the decoder that reads ahead and
// the one that takes every byte as it is asked for agree.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "decode_helpers.h"

namespace {

std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& data, int level, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<uint8_t> LibdeflateCompress(const std::vector<uint8_t>& data, int level) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    std::vector<uint8_t> out(libdeflate_deflate_compress_bound(c, data.size()));
    size_t n = libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size());
    libdeflate_free_compressor(c);
    EXPECT_NE(n, 0u);
    out.resize(n);
    return out;
}

// Text-like, binary-like, random and run-length data, mixed.
std::vector<uint8_t> Sample(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> data;
    static const char* words[] = {"Verzeichnis ", "Datei ", "entpacken ", "the ", "window ", "\n", "int16_t ", "{ ", "} "};
    while (data.size() < size) {
        switch (rng() % 4) {
            case 0:
                for (int i = 0; i < 40; i++) {
                    const char* w = words[rng() % 9];
                    data.insert(data.end(), w, w + strlen(w));
                }
                break;
            case 1:
                for (int i = 0; i < 300; i++) data.push_back(uint8_t(rng()));
                break;
            case 2:
                data.insert(data.end(), 1 + rng() % 700, uint8_t(rng()));
                break;
            default:
                for (int i = 0; i < 200; i++) data.push_back(uint8_t(i * (rng() % 3)));
        }
    }
    data.resize(size);
    return data;
}

// The flushes a correct decoder makes for `size` bytes of output.
std::vector<uint16_t> ExpectedFlushCounts(size_t size) {
    std::vector<uint16_t> counts(size / 32768, 32768);
    counts.push_back(uint16_t(size % 32768));
    return counts;
}

void ExpectDecodes(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& data) {
    Decoded d = Decode(stream);
    ASSERT_EQ(d.result, 0);
    ASSERT_EQ(d.output, data);
    std::vector<uint16_t> counts;
    for (const auto& f : d.flushes) counts.push_back(f.count);
    EXPECT_EQ(counts, ExpectedFlushCounts(data.size()));
    EXPECT_EQ(d.inputTaken, stream.size());
    // The same stream, handed out in blocks of other sizes: the same calls
    // out, at the same input positions.
    for (uint16_t block : {1, 9, 17, 300}) {
        Decoded other = Decode(stream, block);
        EXPECT_EQ(other.result, 0) << "block " << block;
        EXPECT_EQ(other.output, d.output) << "block " << block;
        EXPECT_EQ(other.flushes, d.flushes) << "block " << block;
        EXPECT_EQ(other.inputTaken, d.inputTaken) << "block " << block;
    }
}

const size_t kSizes[] = {0, 1, 1000, 32767, 32768, 32769, 70000, 200000};

TEST(RoundTrip, ZlibEveryLevelAndStrategy) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    unsigned seed = 1;
    for (size_t size : kSizes) {
        std::vector<uint8_t> data = Sample(size, seed++);
        for (int strategy : strategies)
            for (int level = 0; level <= 9; level++) {
                SCOPED_TRACE(testing::Message() << "size " << size << " level " << level << " strategy " << strategy);
                ExpectDecodes(ZlibDeflate(data, level, strategy), data);
            }
    }
}

TEST(RoundTrip, LibdeflateEveryLevel) {
    unsigned seed = 100;
    for (size_t size : kSizes) {
        std::vector<uint8_t> data = Sample(size, seed++);
        for (int level = 1; level <= 12; level++) {
            SCOPED_TRACE(testing::Message() << "size " << size << " level " << level);
            ExpectDecodes(LibdeflateCompress(data, level), data);
        }
    }
}

TEST(RoundTrip, IncompressibleRunsAndRepeatsAtTheWindowsSize) {
    std::mt19937 rng(7);
    std::vector<uint8_t> random(150000);
    for (auto& b : random) b = uint8_t(rng());
    std::vector<uint8_t> runs(300000, 'x');
    for (size_t i = 0; i < runs.size(); i += 40000) runs[i] = 'y';
    // Random bytes repeated at a period just short of the window: libdeflate
    // matches them at distances of up to 32768, whose source lies a few
    // bytes ahead of the target once the window has wrapped.
    std::vector<uint8_t> nearWindow;
    for (size_t period : {32753, 32760, 32767}) {
        std::vector<uint8_t> piece(period);
        for (auto& b : piece) b = uint8_t(rng());
        for (int i = 0; i < 3; i++) nearWindow.insert(nearWindow.end(), piece.begin(), piece.end());
    }
    for (const auto* data : {&random, &runs, &nearWindow}) {
        ExpectDecodes(ZlibDeflate(*data, 6, Z_DEFAULT_STRATEGY), *data);
        ExpectDecodes(LibdeflateCompress(*data, 12), *data);
    }
}

// Damaged streams: real streams cut short or with bits flipped. Whatever the
// decoder makes of them, the one that reads ahead and the one that takes
// every byte as it is asked for give the same result, the same bytes and
// flushes, and leave the input at the same place.
TEST(RoundTrip, DamagedStreamsDecodeAlikeWithAndWithoutReadAhead) {
    std::mt19937 rng(11);
    std::vector<uint8_t> data = Sample(90000, 5);
    const std::vector<uint8_t> streams[] = {ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY), ZlibDeflate(data, 9, Z_FIXED),
                                            LibdeflateCompress(data, 12)};
    for (const auto& stream : streams) {
        for (int round = 0; round < 150; round++) {
            std::vector<uint8_t> damaged = stream;
            if (round % 3 == 0) {
                damaged.resize(rng() % damaged.size());
            } else {
                for (int flips = 1 + round % 4; flips > 0; flips--)
                    damaged[rng() % damaged.size()] ^= uint8_t(1u << (rng() % 8));
            }
            SCOPED_TRACE(testing::Message() << "round " << round);
            Decoded careful = Decode(damaged, 1);
            Decoded fast = Decode(damaged, 2048);
            ASSERT_EQ(fast.result, careful.result);
            ASSERT_EQ(fast.output, careful.output);
            ASSERT_EQ(fast.flushes, careful.flushes);
            ASSERT_EQ(fast.inputTaken, careful.inputTaken);
        }
    }
}

}  // namespace
