// The block decoder on hand-made streams: results for well-formed and damaged
// blocks, the exact points and counts of FlushWindow, the input position after
// a stream, the filler at the end of the data, copies across the window's
// end and into an earlier stream's bytes, and the release of every table,
// also after an unwind out of FlushWindow or a failed allocation.
#include <gtest/gtest.h>

#include <csetjmp>

#include "decode_both_ways.h"
#include "decode_helpers.h"
#include "inflate/inflate.h"
#include "inflate/tables.h"
#include "stream_builder.h"

using namespace streams;

namespace {

std::vector<uint16_t> Counts(const Decoded& d) {
    std::vector<uint16_t> counts;
    for (const auto& f : d.flushes) counts.push_back(f.count);
    return counts;
}

std::vector<uint8_t> Bytes(const BitWriter& w) { return w.Bytes(); }

// A dynamic block whose literal/length code has 'a' (1 bit), end of block and
// length 258 (2 bits each), and whose distance code is one code of length 1
// (distance 1). `symbols` replaces the code-length symbols when given.
DynamicHeader SmallDynamic() {
    std::vector<int> lengths(257 + 29 + 1, 0);
    lengths['a'] = 1;
    lengths[256] = 2;
    lengths[285] = 2;
    lengths[286] = 1;  // the first distance length
    return {286, 1, Plain(lengths), {}};
}
void SmallDynamicA(BitWriter& w) { w.Code(0, 1); }
void SmallDynamicEnd(BitWriter& w) { w.Code(2, 2); }
void SmallDynamicMatch258(BitWriter& w) {
    w.Code(3, 2);  // length 258, no extra bits
    w.Code(0, 1);  // distance code 0: distance 1
}

struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    int16_t result;
    std::vector<uint8_t> output;  // handed on; empty also when nothing was flushed
    std::vector<uint16_t> flushes;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"fixed block holding only its end", {0x03, 0x00}, 0, {}, {0}});
    {
        BitWriter w;
        StoredBlock(w, true, 0, 0xFFFF, {});
        cases.push_back({"stored, empty", Bytes(w), 0, {}, {0}});
    }
    {
        BitWriter w;
        StoredBlock(w, true, 5, 0xFFFA, {1, 2, 3, 4, 5});
        cases.push_back({"stored, five bytes", Bytes(w), 0, {1, 2, 3, 4, 5}, {5}});
    }
    {
        BitWriter w;
        StoredBlock(w, true, 5, 0xFFFB, {1, 2, 3, 4, 5});
        cases.push_back({"stored, NLEN not the complement", Bytes(w), 1, {}, {}});
    }
    {
        BitWriter w;
        StoredBlock(w, false, 3, 0xFFFC, {'a', 'b', 'c'});
        FixedHeader(w, true);
        FixedLiteral(w, 'd');
        FixedEnd(w);
        cases.push_back({"stored then fixed", Bytes(w), 0, {'a', 'b', 'c', 'd'}, {4}});
    }
    {
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(3, 2);
        cases.push_back({"block type 3", Bytes(w), 2, {}, {}});
    }
    for (int symbol : {286, 287}) {
        BitWriter w;
        FixedHeader(w, true);
        FixedLiteral(w, 'x');
        FixedSymbol(w, symbol);
        FixedEnd(w);
        cases.push_back({"fixed literal/length code 286 or 287", Bytes(w), 1, {}, {}});
    }
    for (int code : {30, 31}) {
        BitWriter w;
        FixedHeader(w, true);
        FixedLiteral(w, 'x');
        FixedSymbol(w, 257);
        w.Code(uint32_t(code), 5);
        FixedEnd(w);
        cases.push_back({"fixed distance code 30 or 31", Bytes(w), 1, {}, {}});
    }
    {
        BitWriter w;
        FixedHeader(w, true);
        FixedLiteral(w, 'a');
        FixedMatch(w, 258, 1);
        FixedEnd(w);
        cases.push_back(
            {"literal and length 258 at distance 1", Bytes(w), 0, std::vector<uint8_t>(259, 'a'), {259}});
    }
    {
        BitWriter w;
        WriteDynamicHeader(w, true, SmallDynamic());
        SmallDynamicA(w);
        SmallDynamicMatch258(w);
        SmallDynamicEnd(w);
        cases.push_back({"dynamic: literal and length 258 at distance 1",
                         Bytes(w),
                         0,
                         std::vector<uint8_t>(259, 'a'),
                         {259}});
    }
    {
        // Code-length symbol 16 first: it repeats the length 0 (here six times).
        DynamicHeader h = SmallDynamic();
        h.symbols.erase(h.symbols.begin(), h.symbols.begin() + 6);
        h.symbols.insert(h.symbols.begin(), {16, 3});
        BitWriter w;
        WriteDynamicHeader(w, true, h);
        SmallDynamicA(w);
        SmallDynamicEnd(w);
        cases.push_back({"code-length 16 as the first symbol", Bytes(w), 0, {'a'}, {1}});
    }
    {
        // A zero run that ends exactly at the last length is accepted.
        std::vector<int> lengths(257, 0);
        lengths['a'] = 1;
        lengths[256] = 1;
        DynamicHeader h{257, 12, Plain(lengths), {}};
        h.symbols.push_back({18, 1});  // 12 zeros: all the distance lengths
        BitWriter w;
        WriteDynamicHeader(w, true, h);
        w.Code(0, 1);
        w.Code(1, 1);
        cases.push_back({"repeat ending at the last length; no distance codes", Bytes(w), 0, {'a'}, {1}});
        h.symbols.back() = {18, 2};  // 13 zeros: one past the end
        BitWriter past;
        WriteDynamicHeader(past, true, h);
        past.Code(0, 1);
        past.Code(1, 1);
        cases.push_back({"repeat running past the lengths", Bytes(past), 1, {}, {}});
    }
    {
        // No distance codes, but a length code: its distance cannot be decoded.
        std::vector<int> lengths(258, 0);
        lengths['a'] = 1;
        lengths[256] = 2;
        lengths[257] = 2;
        DynamicHeader h{258, 1, Plain(lengths), {}};
        h.symbols.push_back({0, 0});
        BitWriter w;
        WriteDynamicHeader(w, true, h);
        w.Code(0, 1);
        w.Code(3, 2);  // length 3
        w.Bits(0, 8);
        cases.push_back({"length code without distance codes", Bytes(w), 1, {}, {}});
    }
    for (int literalCount : {287, 288}) {
        BitWriter w;
        WriteDynamicHeader(w, true, {literalCount, 1, {}, {}});
        cases.push_back({"dynamic with 287 or 288 literal/length codes", Bytes(w), 1, {}, {}});
    }
    for (int distanceCount : {31, 32}) {
        BitWriter w;
        WriteDynamicHeader(w, true, {257, distanceCount, {}, {}});
        cases.push_back({"dynamic with 31 or 32 distance codes", Bytes(w), 1, {}, {}});
    }
    {
        // The single distance code of length 1: its unused pattern is invalid.
        BitWriter w;
        WriteDynamicHeader(w, true, SmallDynamic());
        SmallDynamicA(w);
        w.Code(3, 2);
        w.Code(1, 1);
        SmallDynamicEnd(w);
        cases.push_back({"unused pattern of a single distance code", Bytes(w), 1, {}, {}});
    }
    // Code sets that are incomplete (1) or over-subscribed (2).
    {
        std::vector<int> cl(19, 4);
        cl[0] = cl[16] = cl[17] = cl[18] = 0;  // 15 codes of 4 bits: one pattern unused
        DynamicHeader h = SmallDynamic();
        h.codeLengthLengths = cl;
        h.symbols = {};
        BitWriter w;
        WriteDynamicHeader(w, true, h);
        cases.push_back({"incomplete code-length code", Bytes(w), 1, {}, {}});
        cl.assign(19, 4);
        cl[18] = 0;  // 18 codes of 4 bits: more than 4 bits allow
        h.codeLengthLengths = cl;
        BitWriter over;
        WriteDynamicHeader(over, true, h);
        cases.push_back({"over-subscribed code-length code", Bytes(over), 2, {}, {}});
    }
    {
        DynamicHeader h = SmallDynamic();
        h.symbols[285].symbol = 0;  // 'a' 1 bit, end 2 bits: incomplete
        BitWriter w;
        WriteDynamicHeader(w, true, h);
        cases.push_back({"incomplete literal/length code", Bytes(w), 1, {}, {}});
        h.symbols[285].symbol = 1;  // 'a' 1 bit, end 2 bits, 285 1 bit: over-subscribed
        BitWriter over;
        WriteDynamicHeader(over, true, h);
        cases.push_back({"over-subscribed literal/length code", Bytes(over), 2, {}, {}});
    }
    {
        std::vector<int> lengths(257 + 29 + 2, 0);
        lengths['a'] = 1;
        lengths[256] = 2;
        lengths[285] = 2;
        lengths[286] = 2;
        lengths[287] = 2;  // two distance codes of 2 bits: incomplete
        BitWriter w;
        WriteDynamicHeader(w, true, {286, 2, Plain(lengths), {}});
        cases.push_back({"incomplete distance code", Bytes(w), 1, {}, {}});
        lengths[287] = 1;  // 2 + 1 bits for ... over-subscribed
        lengths[286] = 1;
        lengths.push_back(1);
        BitWriter over;
        WriteDynamicHeader(over, true, {286, 3, Plain(lengths), {}});
        cases.push_back({"over-subscribed distance code", Bytes(over), 2, {}, {}});
    }
    return cases;
}

TEST(Inflate, ResultsOutputAndFlushesOfHandMadeStreams) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Decoded d = DecodeBothWays(c.stream);
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(d.output, c.output);
        EXPECT_EQ(Counts(d), c.flushes);
    }
}

TEST(Inflate, DynamicCountsAreCheckedOnlyAfterAllThreeAreRead) {
    BitWriter w;
    WriteDynamicHeader(w, true, {288, 1, {}, {}});
    std::vector<uint8_t> stream = Bytes(w);  // header, then the 3-bit code-length lengths
    Decoded d = Decode(stream, 2048);
    EXPECT_EQ(d.result, 1);
    EXPECT_EQ(d.inputTaken, 3u);  // 1 + 2 + 5 + 5 + 4 = 17 bits
}

// A stored stream of `size` bytes: the window is flushed exactly when full,
// right after the byte that fills it, and once more at the end.
TEST(Inflate, WindowIsFlushedWhenFullAndOnceAtTheEnd) {
    struct FlushCase {
        size_t size;
        std::vector<uint16_t> counts;
    };
    const FlushCase cases[] = {{32768, {32768, 0}}, {32769, {32768, 1}}, {70000, {32768, 32768, 4464}}};
    for (const FlushCase& c : cases) {
        std::vector<uint8_t> data(c.size);
        for (size_t i = 0; i < c.size; i++) data[i] = uint8_t(i * 7 + i / 251);
        BitWriter w;
        size_t done = 0;
        std::vector<size_t> headerEnds;  // input position of each block's first data byte
        while (done < c.size) {
            size_t n = c.size - done > 40000 ? 40000 : c.size - done;
            StoredBlock(w, done + n == c.size, uint16_t(n), uint16_t(~n), {});
            headerEnds.push_back(w.Bytes().size() - done);
            for (size_t i = 0; i < n; i++) w.Byte(data[done + i]);
            done += n;
        }
        Decoded d = DecodeBothWays(Bytes(w));
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.output, data);
        EXPECT_EQ(Counts(d), c.counts) << c.size;
        // The first full window: the stream had given exactly its 32768th byte.
        EXPECT_EQ(d.flushes[0].inputTaken, headerEnds[0] + 32768) << c.size;
        EXPECT_EQ(d.inputTaken, w.Bytes().size());
    }
}

// Naive LZ77 semantics: what a copy must give.
std::vector<uint8_t> Apply(std::vector<uint8_t> out, int length, int distance) {
    for (int i = 0; i < length; i++) out.push_back(out[out.size() - distance]);
    return out;
}

TEST(Inflate, CopiesStopAtTheWindowsEndAndGoOnFromItsStart) {
    std::vector<uint8_t> prefix(32760);
    for (size_t i = 0; i < prefix.size(); i++) prefix[i] = uint8_t(i % 253);
    BitWriter w;
    StoredBlock(w, false, uint16_t(prefix.size()), uint16_t(~prefix.size()), prefix);
    FixedHeader(w, true);
    FixedMatch(w, 20, 100);  // the target runs over the end: 8 bytes, flush, 12 bytes
    FixedMatch(w, 16, 20);   // the source runs over the end: from 32760, then from 0
    FixedMatch(w, 30, 3);    // short distance: a repeated pattern
    FixedMatch(w, 258, 32768);
    FixedEnd(w);
    std::vector<uint8_t> expected = Apply(Apply(Apply(Apply(prefix, 20, 100), 16, 20), 30, 3), 258, 32768);
    Decoded d = DecodeBothWays(Bytes(w));
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.output, expected);
    EXPECT_EQ(Counts(d), (std::vector<uint16_t>{32768, uint16_t(expected.size() - 32768)}));
}

// After the window has wrapped, a distance just short of 32768 takes its
// source a few bytes ahead of the target in the window: the target then
// overwrites bytes that the copy reads later. A word-wise copy must still give
// what a byte-wise one gives.
TEST(Inflate, CopiesFromJustAheadOfTheTargetGiveTheBytesOfAByteWiseCopy) {
    std::vector<uint8_t> prefix(32768 + 100);
    for (size_t i = 0; i < prefix.size(); i++) prefix[i] = uint8_t(i * 7 + i / 256);
    for (int ahead : {1, 7, 8, 9, 15, 16}) {
        for (int length : {9, 16, 17, 20, 31, 32, 33, 100, 258}) {
            SCOPED_TRACE(testing::Message() << ahead << " bytes ahead, length " << length);
            BitWriter w;
            StoredBlock(w, false, 32768, uint16_t(~32768u),
                        std::vector<uint8_t>(prefix.begin(), prefix.begin() + 32768));
            StoredBlock(w, false, 100, uint16_t(~100u),
                        std::vector<uint8_t>(prefix.begin() + 32768, prefix.end()));
            FixedHeader(w, true);
            FixedMatch(w, length, 32768 - ahead);
            FixedEnd(w);
            Decoded d = DecodeBothWays(Bytes(w));
            EXPECT_EQ(d.result, 0);
            EXPECT_EQ(d.output, Apply(prefix, length, 32768 - ahead));
        }
    }
}

// The archive walker reads on from wherever the input stage stands after a
// stream. A stored block of 0..2047 bytes in front moves the end of a
// Huffman-coded block through every offset of a 2048-byte input block
// (exactly at a block's end included), and bytes behind the final block are
// read only as far as the byte-wise reader's look-ahead would take them.
TEST(Inflate, InputStandsWhereTheByteWiseReaderLeavesItAtEveryEndOffset) {
    BitWriter huffman;  // from bit 0 of a byte: a fixed block of literals and matches
    FixedHeader(huffman, true);
    std::vector<uint8_t> plain;
    uint32_t seed = 1;
    while (huffman.BitLength() < 8 * 2600) {
        seed = seed * 1103515245u + 12345u;
        if (plain.size() < 300 || seed % 3 != 0) {
            uint8_t byte = uint8_t(seed >> 16);
            FixedLiteral(huffman, byte);
            plain.push_back(byte);
        } else {
            int length = 3 + int(seed >> 20) % 256;
            int distance = 1 + int(seed >> 8) % int(plain.size() < 32768 ? plain.size() : 32768);
            FixedMatch(huffman, length, distance);
            plain = Apply(plain, length, distance);
        }
    }
    FixedEnd(huffman);
    const std::vector<uint8_t> garbages[] = {{}, {0xA5}, {0xFF, 0x00, 0x13}, std::vector<uint8_t>(40, 0x5A)};
    for (uint16_t front = 0; front < 2048; front++) {
        BitWriter w;
        StoredBlock(w, false, front, uint16_t(~front), std::vector<uint8_t>(front, 0x11));
        std::vector<uint8_t> stream = Bytes(w);
        stream.insert(stream.end(), huffman.Bytes().begin(), huffman.Bytes().end());
        std::vector<uint8_t> expected(front, 0x11);
        expected.insert(expected.end(), plain.begin(), plain.end());
        for (const auto& garbage : garbages) {
            SCOPED_TRACE(testing::Message() << front << " bytes in front, " << garbage.size() << " behind");
            std::vector<uint8_t> input = stream;
            input.insert(input.end(), garbage.begin(), garbage.end());
            Decoded d = DecodeBothWays(input);
            ASSERT_EQ(d.result, 0);
            ASSERT_EQ(d.output, expected);
            // The end-of-block code is 7 bits; its look-ahead takes at most one byte more.
            ASSERT_LE(d.inputTaken, stream.size() + (garbage.empty() ? 0 : 1));
            ASSERT_GE(d.inputTaken, stream.size());
        }
    }
}

TEST(Inflate, DistancesBeforeTheStreamReachIntoTheWindowsEarlierContent) {
    std::vector<uint8_t> first(32768);
    for (size_t i = 0; i < first.size(); i++) first[i] = uint8_t(i * 13);
    BitWriter w1;
    StoredBlock(w1, true, 32768, uint16_t(~32768u), first);
    BitWriter w2;
    FixedHeader(w2, true);
    FixedMatch(w2, 5, 5);      // from window positions 32763..32767
    FixedMatch(w2, 3, 32768);  // distance 32768 at position 5: the byte at 5 itself
    FixedEnd(w2);
    ASSERT_EQ(Decode(Bytes(w1)).result, 0);
    Decoded d = Decode(Bytes(w2), 2048, false);
    EXPECT_EQ(d.result, 0);
    std::vector<uint8_t> expected(first.end() - 5, first.end());
    expected.insert(expected.end(), first.begin() + 5, first.begin() + 8);
    EXPECT_EQ(d.output, expected);
    // With a fresh window the same stream copies the zeros of start-up.
    EXPECT_EQ(Decode(Bytes(w2), 2048, true).output, std::vector<uint8_t>(8, 0));
}

TEST(Inflate, StreamEndingInItsLastBitTakesFillerOnlyAsLookAhead) {
    // 'a' literals of 1 bit make the bit length come out even.
    for (int extra = 0; extra < 8; extra++) {
        BitWriter w;
        WriteDynamicHeader(w, true, SmallDynamic());
        for (int i = 0; i <= extra; i++) SmallDynamicA(w);
        SmallDynamicEnd(w);
        if (w.BitLength() % 8 != 0) continue;
        Decoded d = DecodeBothWays(Bytes(w));
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.output, std::vector<uint8_t>(extra + 1, 'a'));
        EXPECT_EQ(d.inputTaken, w.Bytes().size());
        return;
    }
    FAIL() << "no literal count made the stream end on a byte boundary";
}

TEST(Inflate, StreamRunningOnFillerEndsAsDamagedData) {
    // A stored block that promises more than the data holds: the last byte
    // comes again as filler, twice, and the third request ends the stream.
    BitWriter w;
    StoredBlock(w, true, 100, uint16_t(~100u), {9, 8, 7});
    Decoded d = Decode(Bytes(w), 2048);
    EXPECT_EQ(d.result, 1);
    EXPECT_TRUE(d.flushes.empty());
    EXPECT_EQ(doubles::RefillCalls(), 1 + 3);  // the data, then three end-of-data answers

    // A dynamic block cut off after a zero byte: the filler (zeros) would
    // decode as 'a' for ever.
    BitWriter cut;
    WriteDynamicHeader(cut, true, SmallDynamic());
    while (cut.BitLength() % 8 != 0) SmallDynamicA(cut);
    for (int i = 0; i < 8; i++) SmallDynamicA(cut);
    Decoded d2 = DecodeBothWays(Bytes(cut));
    EXPECT_EQ(d2.result, 1);
    EXPECT_TRUE(d2.flushes.empty());
}

// InputByte is never reset: a stream that finds no data at all decodes the
// last byte of the stream before as its filler. 0x07 reads as a last block
// of type 3 (result 2); a holder reset to zero would read as a stored block
// whose LEN and NLEN disagree (result 1).
TEST(Inflate, FillerOfAStreamWithoutDataIsTheLastByteOfTheStreamBefore) {
    for (uint16_t blockSize : {1, 2048}) {
        SCOPED_TRACE(blockSize);
        BitWriter w;
        std::vector<uint8_t> data(100, 0x55);
        data.back() = 0x07;
        StoredBlock(w, true, 100, uint16_t(~100u), data);
        ASSERT_EQ(Decode(Bytes(w), blockSize).result, 0);
        EXPECT_EQ(Decode({}, blockSize).result, 2);
    }
}

// A long stream of literals in a fixed block: the first flush comes while
// the block's tables are live.
std::vector<uint8_t> LongFixedStream() {
    BitWriter w;
    FixedHeader(w, true);
    for (int i = 0; i < 40000; i++) FixedLiteral(w, uint8_t(i));
    FixedEnd(w);
    return Bytes(w);
}

// A long dynamic block with a 9-bit literal/length root and a 6-bit
// distance root (both codes complete, their longest codes long enough).
std::vector<uint8_t> LongDynamicStream() {
    std::vector<int> all(286, 8);
    for (int s = 226; s < 286; s++) all[s] = 9;  // 226 codes of 8 bits, 60 of 9
    for (int l : {1, 2, 3, 4, 5, 6, 6}) all.push_back(l);
    BitWriter w;
    WriteDynamicHeader(w, true, {286, 7, Plain(all), {}});
    std::vector<uint32_t> codes = CanonicalCodes(std::vector<int>(all.begin(), all.begin() + 286));
    for (int i = 0; i < 40000; i++) w.Code(codes[0], all[0]);
    w.Code(codes[256], all[256]);
    return Bytes(w);
}

// A long dynamic block whose first window flush unwinds, leaving the block's
// two code sets (578 cells) in use.
void AbandonDynamicBlock() {
    std::vector<uint8_t> stream = LongDynamicStream();
    doubles::Feed(stream);
    doubles::UnwindOnFlush(1);
    if (setjmp(doubles::UnwindPoint()) == 0) {
        InflateStream();
        ADD_FAILURE() << "FlushWindow did not unwind";
    }
}

TEST(Inflate, TablesAbandonedByAnUnwindAreReleasedByTheNextStream) {
    AbandonDynamicBlock();
    EXPECT_EQ(TableCellsInUse(), 578u);  // the dynamic block's two code sets
    Decoded d = Decode({0x03, 0x00});
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(TableCellsInUse(), 0u);
}

// What the extraction run does when it ends by an unwind: nothing waits for
// a next stream.
TEST(Inflate, AbandonedTablesAreReleasedOnRequest) {
    AbandonDynamicBlock();
    ASSERT_EQ(TableCellsInUse(), 578u);
    FreeAbandonedTables();
    EXPECT_EQ(TableCellsInUse(), 0u);
    FreeAbandonedTables();  // nothing left: nothing is freed twice
    EXPECT_EQ(TableCellsInUse(), 0u);
    EXPECT_EQ(Decode(LongDynamicStream()).result, 0);  // the storage serves the next block again
}

// An unwind out of a fixed block leaves the fixed code's tables whole: the
// next fixed block of the run decodes with them.
TEST(Inflate, FixedBlockAbandonedByAnUnwindLeavesItsCodeUsable) {
    doubles::Feed(LongFixedStream());
    doubles::UnwindOnFlush(1);
    if (setjmp(doubles::UnwindPoint()) == 0) {
        InflateStream();
        ADD_FAILURE() << "FlushWindow did not unwind";
    }
    EXPECT_EQ(TableCellsInUse(), 0u);  // the fixed code holds none of the shared cells
    Decoded d = Decode(LongFixedStream());
    EXPECT_EQ(d.result, 0);
    ASSERT_EQ(d.output.size(), 40000u);
    for (size_t i = 0; i < d.output.size(); i++) ASSERT_EQ(d.output[i], uint8_t(i)) << i;
}

// The cells in use at the first window flush, in the middle of the block's
// data, are those of its two code sets: their root sizes show in them.
TEST(Inflate, BlocksBuildTheirTablesInTheSpecifiedSizes) {
    auto cellsAtFirstFlush = [](const std::vector<uint8_t>& stream) {
        Decoded d = Decode(stream);
        EXPECT_EQ(d.result, 0);
        EXPECT_GE(d.flushes.size(), 2u);
        EXPECT_EQ(TableCellsInUse(), 0u);  // released at the end of the block
        return d.flushes.empty() ? 0u : d.flushes[0].tableCells;
    };
    // Fixed: its tables (the sizes of the Tables tests) have storage of
    // their own, kept for the run; none of the shared cells is taken.
    EXPECT_EQ(cellsAtFirstFlush(LongFixedStream()), 0u);
    // Dynamic: a 9-bit literal/length root (513 cells) and a 6-bit distance
    // root (65).
    EXPECT_EQ(cellsAtFirstFlush(LongDynamicStream()), 513u + 65u);
}

// Fixed and dynamic blocks in turn in one stream: each dynamic block builds
// its own tables, the fixed blocks share the fixed code's, and neither
// disturbs the other. Long enough for the fast decoder to take part.
TEST(Inflate, FixedAndDynamicBlocksTakeTurnsInOneStream) {
    BitWriter w;
    std::vector<uint8_t> expected;
    for (int round = 0; round < 3; round++) {
        WriteDynamicHeader(w, false, SmallDynamic());
        SmallDynamicA(w);
        expected.push_back('a');
        for (int i = 0; i < 40; i++) {
            SmallDynamicMatch258(w);
            expected.insert(expected.end(), 258, 'a');
        }
        SmallDynamicEnd(w);
        FixedHeader(w, round == 2);
        for (int i = 0; i < 300; i++) {
            FixedLiteral(w, uint8_t(i * 7 + round));
            expected.push_back(uint8_t(i * 7 + round));
        }
        FixedMatch(w, 100, 299);
        for (int i = 0; i < 100; i++) expected.push_back(expected[expected.size() - 299]);
        FixedEnd(w);
    }
    Decoded d = DecodeBothWays(Bytes(w));
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.output, expected);
    EXPECT_EQ(TableCellsInUse(), 0u);

    // A damaged fixed block after a dynamic one is refused at its bad code.
    BitWriter bad;
    WriteDynamicHeader(bad, false, SmallDynamic());
    SmallDynamicA(bad);
    SmallDynamicEnd(bad);
    FixedHeader(bad, true);
    FixedLiteral(bad, 'b');
    FixedSymbol(bad, 287);
    FixedEnd(bad);
    EXPECT_EQ(DecodeBothWays(Bytes(bad)).result, 1);
}

// Decodes the fed stream under the doubles' unwind point; true when it
// unwound. The jump lands in this small frame, so the caller's loop keeps
// its variables.
bool InflateUnwinds() {
    if (setjmp(doubles::UnwindPoint()) != 0) return true;
    InflateStream();
    return false;
}

TEST(Inflate, UsualBlocksTakeNoTableFromTheHeap) {
    doubles::ResetHeapCounts();
    EXPECT_EQ(Decode(LongFixedStream()).result, 0);
    EXPECT_EQ(doubles::BlocksAllocated(), 0);
}

// A dynamic block whose literal/length set (one code of 1 bit, the rest
// filled up with 15-bit codes) needs more cells than the shared storage
// holds: a heap block that cannot be had is fatal and leaves nothing behind.
TEST(Inflate, HeapTableThatCannotBeHadIsFatalAndLeavesNothingBehind) {
    std::vector<int> all(257, 0);
    all[0] = 1;
    for (int s = 1; s <= 20; s++) all[s] = 15;
    all.push_back(1);  // one distance code
    BitWriter w;
    WriteDynamicHeader(w, true, {257, 1, Plain(all), {}});
    std::vector<uint8_t> stream = Bytes(w);
    for (int failing : {1, 60}) {
        doubles::Feed(stream);
        doubles::ResetHeapCounts();
        doubles::FailAllocation(failing);
        if (!InflateUnwinds()) ADD_FAILURE() << "the stream ended without its tables";
        doubles::FailAllocation(0);
        EXPECT_EQ(doubles::FatalText(), "Nicht gen\xC3\xBCgend Speicher");
        EXPECT_EQ(doubles::LiveBlocks(), 0) << "allocation " << failing;
        EXPECT_EQ(TableCellsInUse(), 0u) << "allocation " << failing;
        EXPECT_EQ(Decode({0x03, 0x00}).result, 0);
    }
    // Without the failure the set is built and refused as incomplete.
    doubles::ResetHeapCounts();
    EXPECT_EQ(Decode(stream).result, 1);
    EXPECT_GT(doubles::BlocksAllocated(), 60);
    EXPECT_EQ(doubles::LiveBlocks(), 0);
}

}  // namespace
