// Huffman decoding tables: canonical codes given by their lengths become a
// root table indexed by the next lookup bits of the stream, with sub-tables
// for longer codes.
#pragma once
#include <cstdint>

struct DecodeEntry;  // one table cell: op, bits, value or link

constexpr uint8_t OpEndOfBlock = 15;
constexpr uint8_t OpLiteral = 16;
constexpr uint8_t OpInvalid = 99;

// Results: 0 complete (or one code of length 1, or no codes), 1 incomplete,
// 2 over-subscribed.
int16_t BuildDecodeTable(const uint16_t* lengths, uint16_t count, uint16_t simpleCount,
                         const uint16_t* bases, const uint16_t* extras, DecodeEntry** table,
                         int16_t* lookupBits);
void FreeDecodeTables(DecodeEntry* table);
