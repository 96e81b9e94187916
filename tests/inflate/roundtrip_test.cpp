// Streams made by zlib and libdeflate at every level and strategy decode to
// their input, with the window flushed exactly when full and once at the end,
// and with the input stage left right behind the stream; the same holds
// whatever size the input blocks have, so the decoder that reads ahead and
// the one that takes every byte as it is asked for agree.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "decode_both_ways.h"
#include "decode_helpers.h"
#include "stream_builder.h"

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
    static const char* words[] = {"Verzeichnis ", "Datei ",   "entpacken ", "the ", "window ",
                                  "\n",           "int16_t ", "{ ",         "} "};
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
                SCOPED_TRACE(testing::Message()
                             << "size " << size << " level " << level << " strategy " << strategy);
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

// Dynamic blocks with codes of our own choosing, symbols drawn evenly so that
// long codes come as often as short ones; the reference is a plain LZ77
// expansion over the zeros of a cleared window.
struct HandCodedStream {
    std::vector<uint8_t> stream;
    std::vector<uint8_t> output;
};

// `literalLengths` (286 entries, end of block among them) and
// `distanceLengths` (30) give the codes; `steps` symbols are drawn from them.
HandCodedStream MakeHandCodedStream(const std::vector<int>& literalLengths,
                                    const std::vector<int>& distanceLengths, unsigned seed, int steps) {
    using streams::kDistanceBase;
    using streams::kLengthBase;
    using streams::kLengthExtra;
    std::vector<int> literalSymbols, distanceSymbols;
    for (int s = 0; s < 286; s++)
        if (literalLengths[s] && s != 256) literalSymbols.push_back(s);
    for (int d = 0; d < 30; d++)
        if (distanceLengths[d]) distanceSymbols.push_back(d);
    std::vector<uint32_t> literalCodes = streams::CanonicalCodes(literalLengths);
    std::vector<uint32_t> distanceCodes = streams::CanonicalCodes(distanceLengths);
    std::vector<int> lengths = literalLengths;
    lengths.insert(lengths.end(), distanceLengths.begin(), distanceLengths.end());

    std::mt19937 rng(seed);
    streams::BitWriter w;
    streams::WriteDynamicHeader(w, true, {286, 30, streams::Plain(lengths), {}});
    std::vector<uint8_t> history(32768, 0);  // the cleared window before the stream
    for (int step = 0; step < steps && !literalSymbols.empty(); step++) {
        int symbol = literalSymbols[rng() % literalSymbols.size()];
        if (symbol > 256 && distanceSymbols.empty()) continue;
        w.Code(literalCodes[symbol], literalLengths[symbol]);
        if (symbol < 256) {
            history.push_back(uint8_t(symbol));
            continue;
        }
        int extraBits = kLengthExtra[symbol - 257];
        int extra = int(rng() % (1u << extraBits));
        w.Bits(uint32_t(extra), extraBits);
        int length = kLengthBase[symbol - 257] + extra;
        int d = distanceSymbols[rng() % distanceSymbols.size()];
        int dExtraBits = d < 4 ? 0 : d / 2 - 1;
        int dExtra = int(rng() % (1u << dExtraBits));
        w.Code(distanceCodes[d], distanceLengths[d]);
        w.Bits(uint32_t(dExtra), dExtraBits);
        size_t from = history.size() - size_t(kDistanceBase[d] + dExtra);
        for (int i = 0; i < length; i++) history.push_back(history[from + i]);
    }
    w.Code(literalCodes[256], literalLengths[256]);
    return {w.Bytes(), std::vector<uint8_t>(history.begin() + 32768, history.end())};
}

// Codes that reach 15 bits on both sides (one code each of the lengths
// 1..14 and two of 15), so that the wide tables need sub-tables for
// literal/length codes of 12..15 bits and distance codes of 9..15 bits, with
// extra bits behind long codes.
HandCodedStream MakeLongCodeStream(unsigned seed, int steps) {
    const int literalSymbols[16] = {'e', 257, 't', 265, 256, 'a', 284, 0,
                                    285, 'z', 270, 255, 280, 'q', 260, 281};
    const int distanceSymbols[16] = {0, 29, 4, 13, 1, 20, 27, 3, 10, 28, 2, 17, 5, 24, 9, 19};
    std::vector<int> literalLengths(286, 0), distanceLengths(30, 0);
    for (int i = 0; i < 16; i++) {
        literalLengths[literalSymbols[i]] = i < 15 ? i + 1 : 15;
        distanceLengths[distanceSymbols[i]] = i < 15 ? i + 1 : 15;
    }
    return MakeHandCodedStream(literalLengths, distanceLengths, seed, steps);
}

// The code lengths of a Huffman code for `count` of the `symbols` with random
// weights (lengths of at most 15), or a single code of length 1 for one.
std::vector<int> RandomCode(std::mt19937& rng, int symbols, int count, int mustHave) {
    for (;;) {
        std::vector<int> chosen = {mustHave};
        while (int(chosen.size()) < count) {
            int s = int(rng() % unsigned(symbols));
            if (std::find(chosen.begin(), chosen.end(), s) == chosen.end()) chosen.push_back(s);
        }
        std::vector<int> lengths(size_t(symbols), 0);
        if (count == 1) {
            lengths[size_t(chosen[0])] = 1;
            return lengths;
        }
        // Huffman's construction: the two lightest merge until one is left.
        std::vector<std::pair<double, std::vector<int>>> nodes;
        // Weights spread over a factor of up to e^(spread / 100): a wide spread
        // gives long codes, a narrow one codes of nearly one length.
        const unsigned spread = 1 + rng() % 1000;
        for (int s : chosen) nodes.push_back({std::exp(double(rng() % spread) / 100.0), {s}});
        while (nodes.size() > 1) {
            std::sort(nodes.begin(), nodes.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            auto a = nodes.back();
            nodes.pop_back();
            auto& b = nodes.back();
            b.first += a.first;
            b.second.insert(b.second.end(), a.second.begin(), a.second.end());
            for (int s : b.second) lengths[size_t(s)]++;
        }
        if (*std::max_element(lengths.begin(), lengths.end()) <= 15) return lengths;
    }
}

TEST(RoundTrip, CodesOfUpToFifteenBitsOnBothSides) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        HandCodedStream s = MakeLongCodeStream(seed, 6000);
        ExpectDecodes(s.stream, s.output);
    }
}

// Codes of every shape: a few symbols or many, short codes or long ones, on
// either side; the careful decoder's root bits then range from 1 to 9
// (literal/length) and 1 to 6 (distances), and the wide cells must keep its
// look-ahead whatever they are, wherever the fast decoder stops.
TEST(RoundTrip, RandomCodesOfEveryShape) {
    std::mt19937 rng(21);
    for (int round = 0; round < 120; round++) {
        int literals = 2 + int(rng() % (round % 3 == 0 ? 4u : round % 3 == 1 ? 40u : 285u));
        int distances = 1 + int(rng() % 30u);
        std::vector<int> literalLengths = RandomCode(rng, 286, literals, 256);
        std::vector<int> distanceLengths = RandomCode(rng, 30, distances, int(rng() % 30u));
        SCOPED_TRACE(testing::Message()
                     << "round " << round << " literals " << literals << " distances " << distances);
        HandCodedStream s = MakeHandCodedStream(literalLengths, distanceLengths, unsigned(round), 12000);
        Decoded careful = Decode(s.stream, 1);
        ASSERT_EQ(careful.result, 0);
        ASSERT_EQ(careful.output, s.output);
        // Small blocks make the fast decoder stop and hand over to the
        // careful one at many places in the stream.
        for (uint16_t block : {16, 19, 37, 2048}) {
            Decoded fast = Decode(s.stream, block);
            ASSERT_EQ(fast.result, 0);
            ASSERT_EQ(fast.output, s.output);
            ASSERT_EQ(fast.flushes, careful.flushes);
            ASSERT_EQ(fast.inputTaken, careful.inputTaken);
        }
    }
}

TEST(RoundTrip, DamagedLongCodeStreamsDecodeAlikeWithAndWithoutReadAhead) {
    std::mt19937 rng(12);
    const std::vector<uint8_t> stream = MakeLongCodeStream(4, 6000).stream;
    for (int round = 0; round < 200; round++) {
        std::vector<uint8_t> damaged = stream;
        for (int flips = 1 + round % 3; flips > 0; flips--)
            damaged[60 + rng() % (damaged.size() - 60)] ^= uint8_t(1u << (rng() % 8));  // behind the header
        SCOPED_TRACE(testing::Message() << "round " << round);
        DecodeBothWays(damaged);
        if (HasFailure()) return;
    }
}

// Damaged streams: real streams cut short or with bits flipped. Whatever the
// decoder makes of them, the one that reads ahead and the one that takes
// every byte as it is asked for give the same result, the same bytes and
// flushes, and leave the input at the same place.
TEST(RoundTrip, DamagedStreamsDecodeAlikeWithAndWithoutReadAhead) {
    std::mt19937 rng(11);
    std::vector<uint8_t> data = Sample(90000, 5);
    const std::vector<uint8_t> streams[] = {ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY),
                                            ZlibDeflate(data, 9, Z_FIXED), LibdeflateCompress(data, 12)};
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
            DecodeBothWays(damaged);
            if (HasFailure()) return;
        }
    }
}

// Deflate64 streams as 7z writes them into a ZIP archive (-mm=Deflate64), of
// text, a binary and long repeats at distances past 32 KiB: they decode to
// their input, alike with and without read-ahead.
std::vector<uint8_t> SevenZipDeflate64(const std::vector<uint8_t>& data, const std::string& name) {
    std::string folder = ::testing::TempDir() + "deflate64_" + name;
    std::string file = folder + "/" + name, archive = folder + ".zip";
    std::string prepare = "rm -rf '" + folder + "' '" + archive + "' && mkdir -p '" + folder + "'";
    EXPECT_EQ(std::system(prepare.c_str()), 0);
    FILE* out = std::fopen(file.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), out);
    std::fclose(out);
    std::string pack = "cd '" + folder + "' && 7z a -tzip -mm=Deflate64 -mx=9 '" + archive + "' '" + name +
                       "' >/dev/null";
    EXPECT_EQ(std::system(pack.c_str()), 0);
    FILE* in = std::fopen(archive.c_str(), "rb");
    std::vector<uint8_t> zip;
    for (int c; in && (c = std::fgetc(in)) != EOF;) zip.push_back(uint8_t(c));
    if (in) std::fclose(in);
    // The first local record: method at 8, compressed size at 18, name and
    // extra lengths at 26 and 28, the data behind them.
    auto u16 = [&](size_t at) { return uint32_t(zip[at] | zip[at + 1] << 8); };
    EXPECT_GE(zip.size(), 30u);
    if (zip.size() < 30) return {};
    EXPECT_EQ(u16(8), 9u) << "not Deflate64";
    size_t size = u16(18) | size_t(u16(20)) << 16;
    size_t at = 30 + u16(26) + u16(28);
    EXPECT_LE(at + size, zip.size());
    if (at + size > zip.size()) return {};
    return std::vector<uint8_t>(zip.begin() + long(at), zip.begin() + long(at + size));
}

TEST(RoundTrip, SevenZipDeflate64OfTextBinariesAndLongMatches) {
    std::vector<uint8_t> binary;
    if (FILE* self = std::fopen("/proc/self/exe", "rb")) {
        for (int c; binary.size() < 3000000 && (c = std::fgetc(self)) != EOF;) binary.push_back(uint8_t(c));
        std::fclose(self);
    }
    std::mt19937 rng(7);
    std::vector<uint8_t> block(50000), repeats;
    for (auto& b : block) b = uint8_t(rng());
    for (int i = 0; i < 8; i++) repeats.insert(repeats.end(), block.begin(), block.end());
    repeats.insert(repeats.end(), 300000, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {{"text", Sample(1500000, 3)}, {"binary", binary}, {"repeats", repeats}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> stream = SevenZipDeflate64(c.data, c.name);
        Decoded d = DecodeBothWays(stream, true);
        EXPECT_EQ(d.result, 0);
        EXPECT_TRUE(d.output == c.data);
        EXPECT_EQ(d.inputTaken, stream.size());
    }
}

}  // namespace
