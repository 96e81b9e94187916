// Builds the fast decoder's wide tables out of the tables that
// BuildDecodeTable made for the same block, rather than from the code
// lengths: so both decoders see the same codes, the same invalid patterns and
// the same end of block by construction.
//
// Relies on: the layout of DecodeEntry tables (tables.h): links whose op is
// LinkOp(index bits) and that drop the root's bits, every pattern of every
// table written.
//
// Subtle: the careful decoder's input position depends on how far each of
// its lookups looked ahead, which is the index span of the table its code
// ends in (root bits, or the bits of all levels down to its sub-table), not
// the code's length. A wide cell keeps that reach, less the bits it consumes,
// as its lookAhead; the fast decoder needs nothing else to stand where the
// careful one would. Storage is static: nothing here touches the heap.
#include "inflate/wide_tables.h"

#include <cstring>

uint32_t WideLiterals[kWideLiteralCells];
uint32_t WideDistances[kWideDistanceCells];

namespace {

struct WideBuild {
    uint32_t* cells;
    int rootBits;    // index bits of the wide root
    int subBits;     // index bits of every wide sub-table
    uint32_t next;   // first free cell after the root and the sub-tables so far
    uint32_t limit;  // cells available
    bool literalCode;
    bool fits;
};

inline bool IsLink(const DecodeEntry& e) { return e.op > OpLiteral && e.op != OpInvalid; }

inline uint32_t Cell(uint32_t consume, uint32_t codeBits, uint32_t lookAhead, uint32_t value,
                     uint32_t flags) {
    return consume | codeBits << 8 | lookAhead << 12 | value << kWideValueShift | flags;
}

// The longest code of the set: the builder completes every set with filler
// codes of its longest length, which come last in canonical order, so the
// pattern of all ones, followed down the links, ends in a code of that length.
int Longest(const DecodeEntry* table, int indexBits) {
    int consumed = 0;
    const DecodeEntry* e = &table[(uint32_t(1) << indexBits) - 1];
    while (IsLink(*e)) {
        consumed += e->bits;
        e = &e->link[(uint32_t(1) << LinkBits(e->op)) - 1];
    }
    return consumed + e->bits;
}

// The wide cell of a final entry for a code of `length` bits whose careful
// lookup reached `span` bits; `before` bits of it are taken by a wide link.
inline uint32_t FinalCell(const WideBuild& b, const DecodeEntry& e, int length, int span, int before) {
    uint32_t codeBits = uint32_t(length - before);
    const uint32_t special = b.literalCode ? kWideSpecial : 0;  // distance cells: see wide_tables.h
    if (e.op == OpInvalid) return Cell(0, 0, uint32_t(span - before), kWideInvalid, special);
    if (b.literalCode && e.op == OpLiteral)
        return Cell(codeBits, codeBits, uint32_t(span - length), e.value, kWideLiteral);
    if (b.literalCode && e.op == OpEndOfBlock)
        return Cell(codeBits, codeBits, uint32_t(span - length), kWideEndOfBlock, kWideSpecial);
    if (b.literalCode && e.op == OpLongLength) return Cell(0, 0, 0, kWideCareful, kWideSpecial);
    // A length or distance base with its extra bits behind the code.
    int extra = ExtraBits(e.op, b.literalCode);
    int reach = span > length + extra ? span - length - extra : 0;
    return Cell(codeBits + uint32_t(extra), codeBits, uint32_t(reach), e.value, 0);
}

// Writes `cell` into every index of a table of `tableBits` whose low
// `known` bits are those of `pattern`.
inline void Replicate(uint32_t* table, int tableBits, uint32_t pattern, int known, uint32_t cell) {
    if (known > tableBits) known = tableBits;
    const uint32_t step = uint32_t(1) << known;
    for (uint32_t i = pattern & (step - 1); i < (uint32_t(1) << tableBits); i += step) table[i] = cell;
}

// Places the final entry e for a code of `length` bits whose low bits are
// those of `pattern`, met in a careful table whose lookup reached `span` bits.
inline void Place(WideBuild& b, const DecodeEntry& e, uint32_t pattern, int length, int span) {
    if (length <= b.rootBits) {
        Replicate(b.cells, b.rootBits, pattern, length, FinalCell(b, e, length, span, 0));
        return;
    }
    uint32_t& root = b.cells[pattern & ((uint32_t(1) << b.rootBits) - 1)];
    if (root == 0) {
        // First code under this prefix (WalkRoot cleared the cells under
        // every careful link): open its sub-table.
        if (b.next + (uint32_t(1) << b.subBits) > b.limit) {
            b.fits = false;
            return;
        }
        root = b.literalCode ? Cell(uint32_t(b.rootBits), uint32_t(b.subBits), 0, b.next, kWideSpecial)
                             : Cell(uint32_t(b.rootBits), 0, uint32_t(b.subBits), b.next, 0);
        b.next += uint32_t(1) << b.subBits;
    }
    uint32_t* sub = b.cells + WideValue(root);
    Replicate(sub, b.subBits, pattern >> b.rootBits, length - b.rootBits,
              FinalCell(b, e, length, span, b.rootBits));
}

// Walks one sub-table of the careful decoder: its entries sit `consumed`
// bits into the code, under the stream bits `prefix`.
void Walk(WideBuild& b, const DecodeEntry* table, int indexBits, int consumed, uint32_t prefix) {
    const int span = consumed + indexBits;
    for (uint32_t i = 0; i < (uint32_t(1) << indexBits) && b.fits; i++) {
        const DecodeEntry& e = table[i];
        uint32_t pattern = prefix | i << consumed;
        if (IsLink(e))
            Walk(b, e.link, int(LinkBits(e.op)), consumed + e.bits, pattern);
        else if (i < (uint32_t(1) << e.bits))
            // A code repeats at a step of 2^bits in its table: placed once,
            // from its first pattern.
            Place(b, e, pattern, consumed + e.bits, span);
    }
}

// The careful root (rootBits <= the wide root's bits): every entry converted
// in place, the block repeated over the wide root, then the codes under its
// links placed. Cells under a link start empty, so that no cell of an
// earlier block passes for a sub-table of this one.
void WalkRoot(WideBuild& b, const DecodeEntry* root, int rootBits) {
    const uint32_t size = uint32_t(1) << rootBits;
    for (uint32_t i = 0; i < size; i++) {
        const DecodeEntry& e = root[i];
        // A code repeats at a step of 2^bits: converted at its first
        // pattern, copied at the others. A link's bits are the root's, so
        // every link is met at its first and only pattern.
        const uint32_t first = i & ((uint32_t(1) << e.bits) - 1);
        if (first != i)
            b.cells[i] = b.cells[first];
        else
            b.cells[i] = IsLink(e) ? 0 : FinalCell(b, e, e.bits, rootBits, 0);
    }
    for (uint32_t filled = size; filled < (uint32_t(1) << b.rootBits); filled *= 2)
        std::memcpy(b.cells + filled, b.cells, filled * sizeof(uint32_t));
    for (uint32_t i = 0; i < size && b.fits; i++) {
        const DecodeEntry& e = root[i];
        if (IsLink(e)) Walk(b, e.link, int(LinkBits(e.op)), e.bits, i);
    }
}

}  // namespace

bool BuildWideTable(const DecodeEntry* table, int16_t lookupBits, bool literalCode, uint32_t* wide,
                    int wideBits, int cells) {
    if (!table) {
        // No codes: every lookup fails, as it does in the careful decoder,
        // which looks no bits ahead for it.
        Replicate(wide, wideBits, 0, 0, Cell(0, 0, 0, kWideInvalid, literalCode ? kWideSpecial : 0));
        return true;
    }
    if (lookupBits > wideBits) return false;
    int longest = Longest(table, lookupBits);
    WideBuild b;
    b.cells = wide;
    b.rootBits = wideBits;
    b.subBits = longest > wideBits ? longest - wideBits : 0;
    b.next = uint32_t(1) << b.rootBits;
    b.limit = uint32_t(cells);
    b.literalCode = literalCode;
    b.fits = true;
    WalkRoot(b, table, lookupBits);
    return b.fits;
}
