// The decoding tables of a code set: their root size, their layout (every
// pattern of every table, the links, the hidden chain of blocks), the result
// for complete, incomplete and over-subscribed sets, the storage they share
// and reuse, and the release of every block, also when a block that only
// the heap can hold cannot be had part-way.
#include <gtest/gtest.h>

#include <csetjmp>
#include <map>

#include "inflate/tables.h"
#include "stage_doubles.h"
#include "stream_builder.h"

namespace {

struct Built {
    int16_t result;
    DecodeEntry* table;
    int16_t bits;
    int blocks;                   // blocks of the set, along its hidden chain
    std::vector<unsigned> cells;  // cells of each block, in the order they were taken
    int heapBlocks;               // blocks the build took from the local heap
};

Built Build(const std::vector<uint16_t>& lengths, uint16_t simple, int16_t requested,
            const uint16_t* bases = nullptr, const uint16_t* extras = nullptr) {
    doubles::ResetHeapCounts();
    Built b{};
    b.table = reinterpret_cast<DecodeEntry*>(1);  // must stay untouched when nothing is built
    b.bits = requested;
    b.result = BuildDecodeTable(lengths.data(), uint16_t(lengths.size()), simple, bases, extras, &b.table,
                                &b.bits);
    b.heapBlocks = doubles::BlocksAllocated();
    if (b.table != reinterpret_cast<DecodeEntry*>(1))
        for (const DecodeEntry* t = b.table; t; t = t[-1].link) {
            b.blocks++;
            b.cells.push_back((1u << t[-1].bits) + 1);
        }
    return b;
}

// Follows a bit pattern (first stream bit lowest) through the tables as the
// decoder does; gives the final entry and the bits it took in all.
struct Found {
    uint8_t op;
    uint16_t value;
    int bits;
};
Found Follow(const DecodeEntry* root, int rootBits, uint32_t pattern) {
    const DecodeEntry* e = &root[pattern & ((1u << rootBits) - 1)];
    int used = 0;
    while (e->op > OpLiteral && e->op != OpInvalid) {
        used += e->bits;
        pattern >>= e->bits;
        int sub = int(LinkBits(e->op));
        e = &e->link[pattern & ((1u << sub) - 1)];
    }
    return {e->op, e->value, used + e->bits};
}

uint32_t Reverse(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; i++) r |= ((code >> i) & 1) << (length - 1 - i);
    return r;
}

// Every symbol's canonical code leads to that symbol and takes its length,
// whatever bits follow it.
void ExpectEveryCodeDecodes(const Built& b, const std::vector<uint16_t>& lengths, uint16_t simple) {
    std::vector<int> asInt(lengths.begin(), lengths.end());
    std::vector<uint32_t> codes = streams::CanonicalCodes(asInt);
    for (size_t s = 0; s < lengths.size(); s++) {
        if (!lengths[s]) continue;
        for (uint32_t tail : {0u, 0xFFFFu, 0x5555u}) {
            uint32_t pattern = Reverse(codes[s], lengths[s]) | (tail << lengths[s]);
            Found f = Follow(b.table, b.bits, pattern);
            EXPECT_EQ(f.bits, lengths[s]) << "symbol " << s;
            if (s < simple) {
                EXPECT_EQ(f.value, s) << "symbol " << s;
                EXPECT_EQ(f.op, s < 256 ? OpLiteral : OpEndOfBlock) << "symbol " << s;
            }
        }
    }
}

class Tables : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(doubles::LiveBlocks(), 0) << "blocks left allocated";
        EXPECT_EQ(TableCellsInUse(), 0u) << "table storage left in use";
    }
};

TEST_F(Tables, NoCodesGiveNoTableAndAllocateNothing) {
    Built b = Build(std::vector<uint16_t>(19, 0), 19, 7);
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.table, nullptr);
    EXPECT_EQ(b.bits, 0);
    EXPECT_EQ(b.blocks, 0);
}

TEST_F(Tables, OverSubscribedSetAllocatesNothingButClampsTheLookupBits) {
    Built b = Build({1, 1, 1}, 3, 7);
    EXPECT_EQ(b.result, 2);
    EXPECT_EQ(b.bits, 1);
    EXPECT_EQ(b.blocks, 0);
    EXPECT_EQ(b.table, reinterpret_cast<DecodeEntry*>(1));
}

// Small sets: the root's entries one by one.
TEST_F(Tables, SmallSetsFillEveryRootPattern) {
    struct Entry {
        uint8_t op;
        uint16_t value;
        uint8_t bits;
    };
    struct Case {
        std::vector<uint16_t> lengths;
        int16_t requested;
        int16_t result;
        int16_t bits;
        std::vector<Entry> root;
    };
    const Case cases[] = {
        // One code of length 1 counts as complete; its other pattern is invalid.
        {{0, 1, 0}, 7, 0, 1, {{OpLiteral, 1, 1}, {OpInvalid, 0, 1}}},
        // Lengths 1 and 2: incomplete, the last pattern is invalid.
        {{1, 2}, 7, 1, 2, {{OpLiteral, 0, 1}, {OpLiteral, 1, 2}, {OpLiteral, 0, 1}, {OpInvalid, 0, 2}}},
        // Lowered to the longest code.
        {{1, 2, 3, 3},
         9,
         0,
         3,
         {{OpLiteral, 0, 1},
          {OpLiteral, 1, 2},
          {OpLiteral, 0, 1},
          {OpLiteral, 2, 3},
          {OpLiteral, 0, 1},
          {OpLiteral, 1, 2},
          {OpLiteral, 0, 1},
          {OpLiteral, 3, 3}}},
    };
    for (const Case& c : cases) {
        Built b = Build(c.lengths, uint16_t(c.lengths.size()), c.requested);
        EXPECT_EQ(b.result, c.result);
        ASSERT_EQ(b.bits, c.bits);
        ASSERT_EQ(b.cells, std::vector<unsigned>{unsigned(c.root.size()) + 1});
        for (size_t i = 0; i < c.root.size(); i++) {
            EXPECT_EQ(b.table[i].op, c.root[i].op) << "index " << i;
            EXPECT_EQ(b.table[i].bits, c.root[i].bits) << "index " << i;
            if (c.root[i].op != OpInvalid) {
                EXPECT_EQ(b.table[i].value, c.root[i].value) << "index " << i;
            }
        }
        EXPECT_EQ(b.table[-1].link, nullptr);  // the hidden cell: no further block
        FreeDecodeTables(b.table);
    }
}

TEST_F(Tables, RootIsRaisedToTheShortestCode) {
    std::vector<uint16_t> lengths(256, 8);
    Built b = Build(lengths, 256, 6);
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.bits, 8);
    EXPECT_EQ(b.cells, std::vector<unsigned>{257});
    ExpectEveryCodeDecodes(b, lengths, 256);
    FreeDecodeTables(b.table);
}

const uint16_t kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27, 31,
                                  35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint16_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,  2, 2,
                                   3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};

TEST_F(Tables, FixedLiteralCodeTakes105Blocks) {
    std::vector<uint16_t> lengths(288);
    for (int s = 0; s < 288; s++) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    Built b = Build(lengths, 257, 7, kLengthBase, kLengthExtra);
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.bits, 7);
    ASSERT_EQ(b.blocks, 105);
    std::map<unsigned, int> blocksOfSize;
    for (unsigned cells : b.cells) blocksOfSize[cells]++;
    EXPECT_EQ(blocksOfSize, (std::map<unsigned, int>{{129, 1}, {3, 76}, {5, 28}}));

    std::map<int, int> rootOps;
    for (int i = 0; i < 128; i++) rootOps[b.table[i].op]++;
    EXPECT_EQ(rootOps[17], 76);
    EXPECT_EQ(rootOps[18], 28);
    int sevenBit = 0;
    for (int i = 0; i < 128; i++) sevenBit += b.table[i].op <= OpEndOfBlock && b.table[i].bits == 7;
    EXPECT_EQ(sevenBit, 24);
    ExpectEveryCodeDecodes(b, lengths, 257);

    // Length codes carry their base and extra bits; 286 and 287 are invalid.
    std::vector<int> asInt(lengths.begin(), lengths.end());
    std::vector<uint32_t> codes = streams::CanonicalCodes(asInt);
    for (int s = 257; s < 288; s++) {
        Found f = Follow(b.table, b.bits, Reverse(codes[s], lengths[s]));
        EXPECT_EQ(f.op, kLengthExtra[s - 257]) << "symbol " << s;
        if (s < 286) {
            EXPECT_EQ(f.value, kLengthBase[s - 257]) << "symbol " << s;
        }
    }
    // The chain of hidden cells reaches every block exactly once.
    int chained = 0;
    for (DecodeEntry* t = b.table; t; t = t[-1].link) chained++;
    EXPECT_EQ(chained, 105);
    FreeDecodeTables(b.table);
}

TEST_F(Tables, FixedDistanceCodeIsIncompleteWithTwoInvalidPatterns) {
    const uint16_t base[30] = {};
    const uint16_t extra[30] = {};
    Built b = Build(std::vector<uint16_t>(30, 5), 0, 5, base, extra);
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(b.cells, std::vector<unsigned>{33});
    for (int i = 0; i < 32; i++) EXPECT_EQ(b.table[i].op == OpInvalid, i == 15 || i == 31) << "index " << i;
    FreeDecodeTables(b.table);
}

TEST_F(Tables, LongCodesGoIntoSubTablesOfTwoLevels) {
    std::vector<uint16_t> lengths;
    for (uint16_t l = 1; l <= 14; l++) lengths.push_back(l);
    lengths.push_back(15);
    lengths.push_back(15);
    Built b = Build(lengths, 16, 6);
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.bits, 6);
    EXPECT_EQ(b.cells, (std::vector<unsigned>{65, 65, 9}));
    ASSERT_EQ(b.table[63].op, 22);
    EXPECT_EQ(b.table[63].bits, 6);
    const DecodeEntry* sub = b.table[63].link;
    ASSERT_EQ(sub[63].op, 19);
    EXPECT_EQ(sub[63].bits, 6);
    ExpectEveryCodeDecodes(b, lengths, 16);
    FreeDecodeTables(b.table);
}

TEST_F(Tables, UsualSetsShareOneStorageAndReuseItOnceAllAreReleased) {
    std::vector<uint16_t> fixed(288);
    for (int s = 0; s < 288; s++) fixed[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    Built literals = Build(fixed, 257, 7, kLengthBase, kLengthExtra);
    const uint16_t base[30] = {};
    const uint16_t extra[30] = {};
    Built distances = Build(std::vector<uint16_t>(30, 5), 0, 5, base, extra);
    EXPECT_EQ(literals.heapBlocks + distances.heapBlocks, 0);
    EXPECT_EQ(TableCellsInUse(), 497u + 33u);  // both live: neither overlaps the other
    EXPECT_EQ(distances.table, literals.table + 497);
    FreeDecodeTables(literals.table);
    EXPECT_EQ(TableCellsInUse(), 497u + 33u) << "the distance set is still live";
    FreeDecodeTables(distances.table);
    EXPECT_EQ(TableCellsInUse(), 0u);
    Built again = Build(std::vector<uint16_t>(30, 5), 0, 5, base, extra);
    EXPECT_EQ(again.table, literals.table);  // the storage from its start
    FreeDecodeTables(again.table);
    FreeDecodeTables(nullptr);  // a set without codes: nothing to release
    EXPECT_EQ(TableCellsInUse(), 0u);
}

// One code of 1 bit and the rest filled up with 15-bit codes: a 9-bit root
// and 256 sub-tables of 65 cells, more than the shared storage holds, so
// the later blocks come from the heap.
std::vector<uint16_t> HugeSet() {
    std::vector<uint16_t> lengths(21, 15);
    lengths[0] = 1;
    return lengths;
}

TEST_F(Tables, SetBeyondTheStorageTakesTheRestFromTheHeap) {
    Built b = Build(HugeSet(), 21, 9);
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(b.blocks, 257);
    EXPECT_GT(b.heapBlocks, 200);
    EXPECT_EQ(doubles::LiveBlocks(), b.heapBlocks);
    unsigned total = 0;
    for (unsigned cells : b.cells) total += cells;
    EXPECT_EQ(TableCellsInUse(), total);
    ExpectEveryCodeDecodes(b, HugeSet(), 21);
    FreeDecodeTables(b.table);
}

// Builds HugeSet under the doubles' unwind point, in a frame of its own so
// that the caller's loop keeps its variables.
void BuildHugeSetUntilFatal(const std::vector<uint16_t>& lengths, DecodeEntry** table) {
    int16_t bits = 9;
    if (setjmp(doubles::UnwindPoint()) == 0) {
        BuildDecodeTable(lengths.data(), 21, 21, nullptr, nullptr, table, &bits);
        ADD_FAILURE() << "the build returned";
    }
}

TEST_F(Tables, HeapBlockThatCannotBeHadReleasesTheSetAndIsFatal) {
    const std::vector<uint16_t> lengths = HugeSet();
    for (int failing : {1, 2, 50}) {
        doubles::ResetHeapCounts();
        doubles::FailAllocation(failing);
        DecodeEntry* table = nullptr;
        BuildHugeSetUntilFatal(lengths, &table);
        EXPECT_EQ(doubles::FatalText(), "Nicht gen\xC3\xBCgend Speicher");
        EXPECT_EQ(doubles::LiveBlocks(), 0) << "allocation " << failing;
        EXPECT_EQ(TableCellsInUse(), 0u) << "allocation " << failing;
        EXPECT_EQ(table, nullptr);
        doubles::FailAllocation(0);
    }
}

}  // namespace
