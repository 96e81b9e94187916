// Huffman decoding tables: canonical codes given by their lengths become a
// root table indexed by the next lookup bits of the stream, with sub-tables
// for longer codes.
#pragma once
#include <cstdint>

// One table cell. Every table is one block of 2^j + 1 cells whose hidden cell
// 0 holds j in `bits` and links to cell 1 of the block taken next for the
// same code set, so a reference to the root table (its cell 1) reaches every
// block.
struct DecodeEntry {
    uint8_t op;    // extra bits (0..14; OpLongLength), OpEndOfBlock, OpLiteral, LinkOp(index bits of the
                   // sub-table), OpInvalid
    uint8_t bits;  // bits the decoder drops when it takes this entry
    union {
        uint16_t value;     // symbol or base value
        DecodeEntry* link;  // a link entry's sub-table; the hidden cell's next block
    };
};

constexpr uint8_t OpEndOfBlock = 15;
constexpr uint8_t OpLiteral = 16;
constexpr uint8_t OpInvalid = 99;
// In a literal/length table only: Deflate64's length code 285, base 3 with 16
// extra bits. No Deflate length has 14 extra bits, and 16 would read as
// OpLiteral; distance tables keep op 14 for the 14 bits of Deflate64's
// distance codes 30 and 31.
constexpr uint8_t OpLongLength = 14;
constexpr uint16_t kLongLengthExtra = 16;

// The extra bits behind a length (lengthCode) or distance code, from its op.
inline uint16_t ExtraBits(uint8_t op, bool lengthCode) {
    return lengthCode && op == OpLongLength ? kLongLengthExtra : uint16_t(op);
}

// A link entry's op: OpLinkBase plus the index bits of its sub-table (1..15:
// never more than the longest code's length). Every link op lies above OpLiteral and
// below OpInvalid, so the decoders tell a link (or the invalid mark) from a
// symbol by one comparison with OpLiteral and read the bits back with LinkBits.
constexpr uint8_t OpLinkBase = OpLiteral;
constexpr int kMaxLinkBits = 15;
constexpr uint8_t LinkOp(int indexBits) { return uint8_t(OpLinkBase + indexBits); }
constexpr uint32_t LinkBits(uint8_t op) { return uint32_t(op) - OpLinkBase; }
static_assert(LinkOp(1) > OpLiteral && LinkOp(kMaxLinkBits) < OpInvalid,
              "link ops must sit between the symbols and the invalid mark");
static_assert(LinkBits(LinkOp(1)) == 1 && LinkBits(LinkOp(kMaxLinkBits)) == kMaxLinkBits,
              "LinkBits reads back what LinkOp writes");

// The decoder's message when a table or Deflate64's window cannot be had.
extern const char kOutOfMemory[];

// Results: 0 complete (or one code of length 1, or no codes), 1 incomplete,
// 2 over-subscribed.
int16_t BuildDecodeTable(const uint16_t* lengths, uint16_t count, uint16_t simpleCount, const uint16_t* bases,
                         const uint16_t* extras, DecodeEntry** table, int16_t* lookupBits);
// Releases the set whose root `table` is (null: nothing). The storage of all
// sets is reused once every set built is released.
void FreeDecodeTables(DecodeEntry* table);
// Until called again with null, the sets built take their blocks from
// `storage` (`cells` long) rather than from the shared storage or the heap:
// sets that stay for the whole run, outside TableCellsInUse, never released.
// Too little room there is fatal, like a heap block that cannot be had.
void KeepTablesIn(DecodeEntry* storage, uint32_t cells);
// Cells held by the sets not yet released (what a release must bring to 0).
uint32_t TableCellsInUse();
