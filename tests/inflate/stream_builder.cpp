/*
 * Builds Deflate bit streams piece by piece, so that a test controls each field, invalid ones
 * included. Everything goes through BitWriter::Bits, which appends to one growing byte vector;
 * blocks therefore follow each other at any bit position, and pieces must be written in stream
 * order: header, symbols, end of block. Match writers search the base tables from the top for the
 * largest base that fits, then send the remainder as extra bits. Arguments aren't range-checked.
 */
#include "stream_builder.h"

namespace streams {

const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

// A new zero byte is added only when a bit needs it, so a count of 0 changes nothing and the last
// byte's unused high bits stay 0.
void BitWriter::Bits(uint32_t value, int count) {
    for (int i = 0; i < count; i++) {
        if (bitLength_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() |= uint8_t(1u << (bitLength_ % 8));
        bitLength_++;
    }
}

void BitWriter::Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; i--) Bits((code >> i) & 1, 1);
}

void BitWriter::AlignToByte() {
    while (bitLength_ % 8) Bits(0, 1);
}

void BitWriter::Byte(uint8_t value) { Bits(value, 8); }

// Codes of one length are consecutive in symbol order, and each length starts at twice the end of
// the one before. Lengths {2, 1, 3, 3} give 2, 0, 6, 7. An over-subscribed set isn't rejected.
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
    int longest = 0;
    for (int l : lengths) longest = l > longest ? l : longest;
    std::vector<uint32_t> count(longest + 2, 0), next(longest + 2, 0);
    for (int l : lengths)
        if (l) count[l]++;
    uint32_t code = 0;
    for (int bits = 1; bits <= longest; bits++) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); s++)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// The two length fields and the data are independent: a mismatch goes into the stream as given.
void StoredBlock(BitWriter& out, bool last, uint16_t len, uint16_t nlen, const std::vector<uint8_t>& data) {
    out.Bits(last, 1);
    out.Bits(0, 2);
    out.AlignToByte();
    out.Bits(len, 16);
    out.Bits(nlen, 16);
    for (uint8_t b : data) out.Byte(b);
}

void FixedHeader(BitWriter& out, bool last) {
    out.Bits(last, 1);
    out.Bits(1, 2);
}

void FixedSymbol(BitWriter& out, int symbol) {
    if (symbol < 144)
        out.Code(0x30 + symbol, 8);
    else if (symbol < 256)
        out.Code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        out.Code(symbol - 256, 7);
    else
        out.Code(0xC0 + symbol - 280, 8);
}

void FixedLiteral(BitWriter& out, uint8_t byte) { FixedSymbol(out, byte); }

void FixedMatch(BitWriter& out, int length, int distance) {
    // Starting at 28 gives length 258 code 285 without extra bits. Length 20 stops at base 19 (l =
    // 12): symbol 269, then 1 in 2 bits.
    int l = 28;
    while (kLengthBase[l] > length) l--;
    FixedSymbol(out, 257 + l);
    out.Bits(uint32_t(length - kLengthBase[l]), kLengthExtra[l]);
    int d = 29;
    while (kDistanceBase[d] > distance) d--;
    out.Code(uint32_t(d), 5);
    // Distance 100 has base 97 (d = 13), so 3 goes out in 13 / 2 - 1 = 5 bits.
    out.Bits(uint32_t(distance - kDistanceBase[d]), d < 4 ? 0 : d / 2 - 1);
}

void FixedEnd(BitWriter& out) { FixedSymbol(out, 256); }

void FixedMatch64(BitWriter& out, int length, int distance) {
    constexpr int kLongBase = 3, kLongExtra = 16, kFarBase[2] = {32769, 49153}, kFarExtra = 14;
    // Code 285 is Deflate64's long length only: 258 takes code 284 with 31.
    if (length > 258) {
        FixedSymbol(out, 285);
        // Counted from 3, not 259: length 259 sends 256, and 65538 sends 65535, the most 16 bits
        // hold.
        out.Bits(uint32_t(length - kLongBase), kLongExtra);
    } else {
        int l = 27;
        while (kLengthBase[l] > length) l--;
        FixedSymbol(out, 257 + l);
        out.Bits(uint32_t(length - kLengthBase[l]), kLengthExtra[l]);
    }
    if (distance <= 32768) {
        int d = 29;
        while (kDistanceBase[d] > distance) d--;
        out.Code(uint32_t(d), 5);
        out.Bits(uint32_t(distance - kDistanceBase[d]), d < 4 ? 0 : d / 2 - 1);
    } else {
        // Distance 50000 takes code 31 with 50000 - 49153 = 847 as its extra bits.
        int d = distance >= kFarBase[1] ? 1 : 0;
        out.Code(uint32_t(30 + d), 5);
        out.Bits(uint32_t(distance - kFarBase[d]), kFarExtra);
    }
}

void WriteDynamicHeader(BitWriter& out, bool last, const DynamicHeader& header) {
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<int> clLengths = header.codeLengthLengths;
    if (clLengths.empty()) {
        // This default is a complete code: 13/16 + 6/32 = 1.
        clLengths.assign(19, 4);
        for (int s : {13, 14, 15, 16, 17, 18}) clLengths[s] = 5;
    }
    // Trailing zero lengths in transmission order are dropped, but four always stay, since the
    // field holds sent - 4.
    int sent = 19;
    while (sent > 4 && clLengths[order[sent - 1]] == 0) sent--;
    out.Bits(last, 1);
    out.Bits(2, 2);
    out.Bits(uint32_t(header.literalCount - 257), 5);
    out.Bits(uint32_t(header.distanceCount - 1), 5);
    out.Bits(uint32_t(sent - 4), 4);
    for (int j = 0; j < sent; j++) out.Bits(uint32_t(clLengths[order[j]]), 3);
    std::vector<uint32_t> codes = CanonicalCodes(clLengths);
    for (const LengthSymbol& s : header.symbols) {
        out.Code(codes[s.symbol], clLengths[s.symbol]);
        if (s.symbol == 16) out.Bits(uint32_t(s.extra), 2);
        if (s.symbol == 17) out.Bits(uint32_t(s.extra), 3);
        if (s.symbol == 18) out.Bits(uint32_t(s.extra), 7);
    }
}

std::vector<LengthSymbol> Plain(const std::vector<int>& lengths) {
    std::vector<LengthSymbol> symbols;
    for (int l : lengths) symbols.push_back({l, 0});
    return symbols;
}

}  // namespace streams
