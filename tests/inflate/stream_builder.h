// Hand-made Deflate streams for the decoder's tests: a bit writer in the
// stream's bit order, canonical codes from lengths, and the pieces of stored,
// fixed and dynamic blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace streams {

class BitWriter {
public:
    // `count` bits of `value`, lowest first (header fields, extra bits).
    void Bits(uint32_t value, int count);
    // A Huffman code: its first bit is its highest.
    void Code(uint32_t code, int length);
    void AlignToByte();
    void Byte(uint8_t value);
    size_t BitLength() const { return bitLength_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bitLength_ = 0;
};

// Lengths 3..258 and distances 1..32768 of RFC 1951, 3.2.5: the base of
// length codes 257..285 with their extra bits, and of distance codes 0..29
// (whose extra bits are 0 for codes 0..3, then code / 2 - 1).
extern const int kLengthBase[29];
extern const int kLengthExtra[29];
extern const int kDistanceBase[30];

// Canonical codes (RFC 1951, 3.2.2) of the given lengths; 0 = no code.
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths);

// A stored block with the given LEN and NLEN and the bytes that follow.
void StoredBlock(BitWriter& out, bool last, uint16_t len, uint16_t nlen, const std::vector<uint8_t>& data);

// Fixed-code pieces (the header is written by FixedHeader).
void FixedHeader(BitWriter& out, bool last);
void FixedSymbol(BitWriter& out, int symbol);  // 0..287
void FixedLiteral(BitWriter& out, uint8_t byte);
// A back-reference: length 3..258, distance 1..32768, with the fixed codes.
void FixedMatch(BitWriter& out, int length, int distance);
void FixedEnd(BitWriter& out);
// A Deflate64 back-reference with the fixed codes: length 3..65538 (code 285
// with 16 extra bits above 258), distance 1..65536 (codes 30 and 31 above
// 32768, with 14 extra bits).
void FixedMatch64(BitWriter& out, int length, int distance);

// One code-length symbol of a dynamic header, with its repeat field.
struct LengthSymbol {
    int symbol;     // 0..18
    int extra = 0;  // value of the 2, 3 or 7 extra bits of 16, 17, 18
};

// A dynamic block header. The code-length code gives every symbol a code
// (13 of 4 bits, 6 of 5 bits) unless codeLengthLengths is given.
struct DynamicHeader {
    int literalCount;   // 257..288 as sent (HLIT + 257)
    int distanceCount;  // 1..32 (HDIST + 1)
    std::vector<LengthSymbol> symbols;
    std::vector<int> codeLengthLengths;  // 19 entries in symbol order, or empty
};
void WriteDynamicHeader(BitWriter& out, bool last, const DynamicHeader& header);
// The code-length symbols that send these lengths one by one.
std::vector<LengthSymbol> Plain(const std::vector<int>& lengths);

}  // namespace streams
