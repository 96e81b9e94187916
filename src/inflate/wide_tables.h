// Wide decoding tables for the fast decoder: the same codes as the tables of
// tables.cpp, read with more bits at once (11 for literal/length, 8 for
// distances) and with every field a step needs in one 32-bit cell.
//
// A cell, from its low bits up:
//   bits 0..7    consume: bits the decoder drops when it takes the cell (the
//                code's bits in this table plus the extra bits that follow it;
//                for a link, the root's index bits; 0 for an invalid code)
//   bits 8..11   codeBits: the code's bits in this table, behind which its
//                extra bits stand; for a link, the sub-table's index bits
//   bits 12..15  lookAhead: how far beyond the taken bits the careful reader's
//                look-ahead reached for this code (see block_data.cpp)
//   bits 16..29  value: literal byte, length base or distance base (up to 31
//                for distances), or for a special cell: 0 invalid, 1 end of
//                block, 2 a code the careful decoder takes, else the
//                sub-table's first cell
//   bit  30      a literal (literal/length tables only)
//   bit  31      special: link, end of block, careful or invalid code
//                (literal/length tables only)
// The low byte is the consume count itself, so one shift by it drops a cell.
//
// Distance cells need all 16 value bits (Deflate64's bases reach 49153), so
// they have no special bit: a distance cell is special (a link or an invalid
// code) when its codeBits are 0, which no final cell has, and a link keeps
// its sub-table's index bits in the lookAhead field.
//
// Deflate64's length code 285 has 16 extra bits, which would leave a step
// more bits than one refill brings (see block_data.cpp); its cell sends the
// fast decoder to the careful one for that code.
#pragma once
#include <cstdint>

#include "inflate/tables.h"

constexpr int kWideLiteralBits = 11;  // root index bits of the literal/length table
constexpr int kWideDistanceBits = 8;  // root index bits of the distance table
constexpr int kLongestCode = 15;      // Deflate's longest code

// Room for the worst case: every prefix with a sub-table covers at least two
// codes of a complete set, so at most half the symbols' count of prefixes,
// each with a sub-table of 2^(15 - root bits) cells.
constexpr int kWideLiteralCells = (1 << kWideLiteralBits) + 144 * (1 << (kLongestCode - kWideLiteralBits));
constexpr int kWideDistanceCells = (1 << kWideDistanceBits) + 15 * (1 << (kLongestCode - kWideDistanceBits));

constexpr uint32_t kWideSpecial = 0x80000000u;
constexpr uint32_t kWideLiteral = 0x40000000u;
constexpr uint32_t kWideInvalid = 0;     // value of a special cell: no code
constexpr uint32_t kWideEndOfBlock = 1;  // value of a special cell: end of block
constexpr uint32_t kWideCareful = 2;     // value of a special cell: the careful decoder takes this code
constexpr int kWideValueShift = 16;
constexpr uint32_t kWideValueMask = 0x3FFF;  // literal/length values; distances use bit 30 too

inline uint32_t WideConsume(uint32_t cell) { return cell & 0xFF; }
inline uint32_t WideCodeBits(uint32_t cell) { return (cell >> 8) & 0xF; }
// A special cell's value; the bases of ordinary cells are cell >> kWideValueShift.
inline uint32_t WideValue(uint32_t cell) { return (cell >> kWideValueShift) & kWideValueMask; }
inline uint32_t WideLookAhead(uint32_t cell) { return (cell >> 12) & 0xF; }
inline bool WideDistanceSpecial(uint32_t cell) { return (cell & 0xF00) == 0; }
inline uint32_t WideDistanceLinkBits(uint32_t cell) { return WideLookAhead(cell); }

extern uint32_t WideLiterals[kWideLiteralCells];
extern uint32_t WideDistances[kWideDistanceCells];

// Fills `wide` from the multi-level table that BuildDecodeTable made (null
// for a code set without codes) and its lookup bits, with a root of
// `wideBits` index bits. False when the code does not fit (the fast decoder
// then stays unused for the block).
bool BuildWideTable(const DecodeEntry* table, int16_t lookupBits, bool literalCode, uint32_t* wide,
                    int wideBits, int cells);
