// Code page tables from the ones the stub's platform layer is built with, so
// that the builder reads older bytes exactly as the stub converts them.
//
// Subtle: ASCII is the same in both pages and in UTF-8, so it never needs
// the tables. Bytes that CP1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) stand for C1 controls in the platform layer's table; the builder
// leaves them unmapped, so that no character converts to them.
#include "codepage.h"

#include <cstdint>

#include "bytes.h"
#include "deflate.h"

namespace {

namespace stub_tables {
using BYTE = uint8_t;
#include "host/common/codepage_tables.inc"
}  // namespace stub_tables

constexpr uint32_t kUnmapped = 0xFFFFFFFF;
constexpr uint32_t kFirstNonAscii = 0x80;
constexpr uint32_t kLastC1Control = 0x9F;

struct Table {
    uint32_t toUnicode[256];
};

Table BuildTable(CodePage page) {
    const uint16_t* source = page == CodePage::Oem850 ? stub_tables::kOemToUnicode
                                                      : stub_tables::kAnsiToUnicode;
    Table table;
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = source[b];
        if (b >= kFirstNonAscii && c >= kFirstNonAscii && c <= kLastC1Control) {
            table.toUnicode[b] = kUnmapped;
            continue;
        }
        table.toUnicode[b] = c;
    }
    return table;
}

const Table& TableOf(CodePage page) {
    static const Table oem = BuildTable(CodePage::Oem850);
    static const Table ansi = BuildTable(CodePage::Ansi1252);
    return page == CodePage::Oem850 ? oem : ansi;
}

// Decodes one UTF-8 sequence at `i`; kUnmapped when it is malformed
// (overlong forms, surrogates and values past U+10FFFF included).
uint32_t NextCodePoint(const std::string& s, size_t& i) {
    uint8_t lead = static_cast<uint8_t>(s[i++]);
    if (lead < 0x80) return lead;
    int extra;
    uint32_t c, least;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else
        return kUnmapped;
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return kUnmapped;
        c = c << 6 | (static_cast<uint8_t>(s[i++]) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kUnmapped;
    return c;
}

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

bool IsUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size())
        if (text[i] == '\0' || NextCodePoint(text, i) == kUnmapped) return false;
    return true;
}

bool IsAscii(const std::string& text) {
    for (char ch : text)
        if (static_cast<uint8_t>(ch) >= kFirstNonAscii) return false;
    return true;
}

bool IsNonAsciiUtf8(const std::string& text) {
    bool beyondAscii = false;
    size_t i = 0;
    while (i < text.size()) {
        uint32_t c = NextCodePoint(text, i);
        if (c == kUnmapped) return false;
        beyondAscii = beyondAscii || c >= kFirstNonAscii;
    }
    return beyondAscii;
}

std::string ToUtf8(const std::string& bytes, CodePage page) {
    const Table& table = TableOf(page);
    std::string out;
    for (char ch : bytes) {
        uint8_t b = static_cast<uint8_t>(ch);
        uint32_t c = b < kFirstNonAscii ? b : table.toUnicode[b];
        if (c == kUnmapped) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string AsStubTakes(const std::string& stored, bool saidUtf8, CodePage page) {
    return saidUtf8 && IsUtf8(stored) ? stored : ToUtf8(stored, page);
}

std::string Printable(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        if (NextCodePoint(text, i) != kUnmapped) {
            out.append(text, start, i - start);
            continue;
        }
        static const char kHex[] = "0123456789abcdef";
        const uint8_t b = static_cast<uint8_t>(text[start]);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
        i = start + 1;
    }
    return out;
}
