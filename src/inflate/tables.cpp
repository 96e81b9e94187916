// Builds the multi-level decoding tables of one Deflate code set from its code
// lengths, and releases them again.
//
// Relies on: static storage for the table blocks, the local heap
// (LocalAlloc/LocalFree) for a block that does not fit there, and
// FatalMessage when such a block cannot be had.
//
// Subtle: the codes are canonical (RFC 1951, 3.2.2), so they can be generated
// in order while the tables are filled, bit-reversed because the stream
// sends a code's first bit in the lowest place. An incomplete set is padded
// with filler codes of the longest length, so every pattern of every table
// gets written; the filler entries are marked invalid. A sub-table is sized
// to the codes that fall under its prefix: it grows one index bit at a time
// as long as the longer codes still to come would fill the extra room.
//
// The blocks of the code sets that are live at one time (at most the
// literal/length and distance sets of one block) come one after the other
// out of TableStorage, which is reused from its start once no set is live:
// the decoder builds and releases its tables block by block, and no heap
// call is made for them. The sets that stay for the whole run (the fixed
// code's) are built into storage of their own instead (KeepTablesIn) and
// never released. Only a set far larger than any compressor makes (a
// root of more than 9 bits with its sub-tables, which an incomplete set of
// long codes can ask for) takes blocks from the local heap.
#include "inflate/tables.h"

#include "common/driver_calls.h"
#include "host/host.h"

using namespace host;

// Text of the program's data, in UTF-8 (not a catalogue entry: the catalogue
// may be the very thing whose tables did not fit).
const char kOutOfMemory[] = "Nicht gen\xC3\xBCgend Speicher";

namespace {

constexpr int kMaxCodeLength = 16;  // room in the working arrays; Deflate sends at most 15
constexpr int kMaxSymbols = 288;    // the largest code set: fixed literal/length
constexpr int kMaxLevels = 16;      // table levels of one code set

// Room for the two live sets of every block that the usual compressors make:
// a literal/length root of 9 bits and a distance root of 6 with their
// sub-tables stay well below it.
constexpr uint32_t kStorageCells = 2048;
DecodeEntry TableStorage[kStorageCells];
uint32_t StorageUsed;  // cells of TableStorage taken by the live sets
uint16_t LiveSets;     // code sets built and not yet released
uint32_t HeapCells;    // cells of the blocks that live on the local heap

// While a set that stays for the whole run is built (KeepTablesIn): the next
// free cell of its own storage, and the end of that storage.
DecodeEntry* KeptNext;
DecodeEntry* KeptEnd;

inline bool InStorage(const DecodeEntry* block) {
    return block >= TableStorage && block < TableStorage + kStorageCells;
}

// A table block of 2^bits + 1 cells, its hidden cell 0 holding its index bits
// and no next block; the caller gets cell 1. Null when the heap refuses.
DecodeEntry* AllocateTable(int bits) {
    uint32_t cells = (uint32_t(1) << bits) + 1;
    DecodeEntry* block;
    if (KeptNext) {
        if (cells > uint32_t(KeptEnd - KeptNext)) return nullptr;
        block = KeptNext;
        KeptNext += cells;
    } else if (cells <= kStorageCells - StorageUsed) {
        block = TableStorage + StorageUsed;
        StorageUsed += cells;
    } else {
        block = static_cast<DecodeEntry*>(LocalAlloc(LMEM_ZEROINIT, UINT(cells * sizeof(DecodeEntry))));
        if (!block) return nullptr;
        HeapCells += cells;
    }
    block->op = 0;
    block->bits = uint8_t(bits);
    block->link = nullptr;
    return block + 1;
}

}  // namespace

int16_t BuildDecodeTable(const uint16_t* lengths, uint16_t count, uint16_t simpleCount, const uint16_t* bases,
                         const uint16_t* extras, DecodeEntry** table, int16_t* lookupBits) {
    // Count the codes of each length.
    uint16_t lengthCount[kMaxCodeLength + 1] = {};
    for (uint16_t s = 0; s < count; s++) lengthCount[lengths[s]]++;

    // A set without codes has no table.
    if (lengthCount[0] == count) {
        *table = nullptr;
        *lookupBits = 0;
        return 0;
    }

    // The root size: the request, raised to the shortest code, lowered to the longest.
    int shortest = 1;
    while (lengthCount[shortest] == 0) shortest++;
    int longest = kMaxCodeLength;
    while (lengthCount[longest] == 0) longest--;
    int rootBits = *lookupBits;
    if (rootBits < shortest) rootBits = shortest;
    if (rootBits > longest) rootBits = longest;
    *lookupBits = int16_t(rootBits);

    // An over-subscribed set is refused; an incomplete one is padded with
    // filler codes of the longest length.
    int32_t free = int32_t(1) << shortest;
    for (int length = shortest; length < longest; length++) {
        free -= lengthCount[length];
        if (free < 0) return 2;
        free *= 2;
    }
    free -= lengthCount[longest];
    if (free < 0) return 2;
    lengthCount[longest] = uint16_t(lengthCount[longest] + free);

    // The symbols sorted by length, then by number (counting sort).
    uint16_t start[kMaxCodeLength + 2];
    start[1] = 0;
    for (int length = 1; length < longest; length++)
        start[length + 1] = uint16_t(start[length] + lengthCount[length]);
    uint16_t valueList[kMaxSymbols];
    for (uint16_t s = 0; s < count; s++)
        if (lengths[s] != 0) valueList[start[lengths[s]]++] = s;
    const int valueCount = count - lengthCount[0];

    // Walk the codes in canonical order and fill the tables. From here on
    // start[] holds the code at which each level's table was opened.
    uint16_t* openedAt = start;
    openedAt[0] = 0;
    DecodeEntry* levelTable[kMaxLevels];
    uint32_t levelSize[kMaxLevels];
    DecodeEntry* lastBlock = nullptr;  // cell 1 of the block allocated last
    int level = -1;
    int consumed = -rootBits;
    uint32_t code = 0;  // bit-reversed: its first stream bit in bit 0
    int next = 0;       // next symbol of the value list

    for (int length = shortest; length <= longest; length++) {
        for (int left = lengthCount[length]; left > 0; left--) {
            // Open tables down to the one this code ends in.
            while (length > consumed + rootBits) {
                level++;
                consumed += rootBits;
                int limit = longest - consumed;
                if (limit > rootBits) limit = rootBits;
                int j = length - consumed;
                if ((uint32_t(1) << j) > uint32_t(left) && j < limit) {
                    uint32_t spare = (uint32_t(1) << j) - uint32_t(left);
                    for (;;) {
                        j++;
                        if (j == limit) break;
                        spare *= 2;
                        if (spare <= lengthCount[consumed + j]) break;
                        spare -= lengthCount[consumed + j];
                    }
                }
                DecodeEntry* fresh = AllocateTable(j);
                if (!fresh) {
                    // A kept set's blocks belong to its own storage: none is released.
                    if (lastBlock && !KeptNext) FreeDecodeTables(*table);
                    KeptNext = nullptr;
                    *table = nullptr;  // released: nothing of this set stays live
                    FatalMessage(kOutOfMemory);
                }
                if (lastBlock) {
                    lastBlock[-1].link = fresh;
                } else {
                    *table = fresh;
                    if (!KeptNext) LiveSets++;  // until FreeDecodeTables releases the set
                }
                lastBlock = fresh;
                levelTable[level] = fresh;
                levelSize[level] = uint32_t(1) << j;
                if (level > 0) {
                    openedAt[level] = uint16_t(code);
                    DecodeEntry linkEntry;
                    linkEntry.op = LinkOp(j);
                    linkEntry.bits = uint8_t(rootBits);
                    linkEntry.link = fresh;
                    uint32_t index = (code >> (consumed - rootBits)) & (levelSize[level - 1] - 1);
                    levelTable[level - 1][index] = linkEntry;
                }
            }

            // The entry of this code.
            DecodeEntry entry;
            entry.bits = uint8_t(length - consumed);
            entry.value = 0;
            if (next >= valueCount) {
                entry.op = OpInvalid;  // filler code: no symbol
            } else {
                uint16_t symbol = valueList[next++];
                if (symbol < simpleCount) {
                    entry.op = symbol < 256 ? OpLiteral : OpEndOfBlock;
                    entry.value = symbol;
                } else {
                    entry.op = uint8_t(extras[symbol - simpleCount] & 0xFF);
                    entry.value = bases[symbol - simpleCount];
                }
            }

            // Write it into every pattern whose low bits are this code.
            const uint32_t step = uint32_t(1) << (length - consumed);
            DecodeEntry* current = levelTable[level];
            for (uint32_t index = code >> consumed; index < levelSize[level]; index += step)
                current[index] = entry;

            // The next code: increment the bit-reversed code.
            uint32_t bit = uint32_t(1) << (length - 1);
            while (code & bit) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;

            // Back out of the tables whose prefix the code has left.
            while ((code & ((uint32_t(1) << consumed) - 1)) != openedAt[level]) {
                level--;
                consumed -= rootBits;
            }
        }
    }

    // Incomplete, unless it is the single code of length 1.
    return (free != 0 && longest != 1) ? 1 : 0;
}

void FreeDecodeTables(DecodeEntry* table) {
    if (!table) return;  // a set without codes, or one released already
    while (table) {
        DecodeEntry* block = table - 1;
        DecodeEntry* next = block->link;
        if (!InStorage(block)) {
            HeapCells -= (uint32_t(1) << block->bits) + 1;
            LocalFree(block);
        }
        table = next;
    }
    if (--LiveSets == 0) StorageUsed = 0;
}

void KeepTablesIn(DecodeEntry* storage, uint32_t cells) {
    KeptNext = storage;
    KeptEnd = storage + cells;
}

uint32_t TableCellsInUse() { return StorageUsed + HeapCells; }
