// OEM 850 and ANSI 1252: the generated tables (tools/gen_codepages.py), the
// UTF-8 conversions over them, and the UTF-8 checks and comparison that
// both hosts share.
//
// Subtle: every byte of both pages has a character (1252's five undefined
// bytes stand for C1 controls), so a conversion into UTF-8 never loses one.
// Nothing converts back: inside, the program holds UTF-8 only.
#include "host/common/codepages.h"

#include "host/charset.h"

namespace host {
namespace codepage {

#include "host/common/codepage_tables.inc"

namespace {

// Appends the UTF-8 form of `unit` (below 0x10000); false when it does not fit.
bool PutUtf8(uint16_t unit, char* out, size_t capacity, size_t* length) {
    char bytes[3];
    size_t count;
    if (unit < 0x80) {
        bytes[0] = static_cast<char>(unit);
        count = 1;
    } else if (unit < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (unit >> 6));
        bytes[1] = static_cast<char>(0x80 | (unit & 0x3F));
        count = 2;
    } else {
        bytes[0] = static_cast<char>(0xE0 | (unit >> 12));
        bytes[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (unit & 0x3F));
        count = 3;
    }
    if (*length + count >= capacity) return false;
    for (size_t i = 0; i < count; ++i) out[(*length)++] = bytes[i];
    return true;
}

}  // namespace

// Decodes one UTF-8 character at *text and moves past it; malformed input
// yields 0xFFFF and moves one byte.
uint32_t NextCodePoint(const unsigned char** text) {
    const unsigned char* p = *text;
    uint32_t lead = *p++;
    int more = 0;
    uint32_t value;
    if (lead < 0x80) {
        *text = p;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        more = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        value = lead & 0x07;
    } else {
        *text = p;
        return 0xFFFF;
    }
    for (int i = 0; i < more; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *text = *text + 1;
            return 0xFFFF;
        }
        value = (value << 6) | (p[i] & 0x3F);
    }
    *text = p + more;
    return value;
}

size_t ToUtf8(const uint16_t* table, const char* text, char* out, size_t capacity) {
    if (capacity == 0) return 0;
    size_t length = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const uint16_t unit = table[*p];
        if (unit < 0x80 && length + 1 < capacity) {  // the common case, in a path on every DOS call
            out[length++] = static_cast<char>(unit);
            continue;
        }
        if (!PutUtf8(unit, out, capacity, &length)) {
            out[length] = '\0';
            return capacity;
        }
    }
    out[length] = '\0';
    return length;
}

namespace {

uint32_t FoldLetter(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;    // Latin-1 capitals, not the times sign
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return c + 1;  // Latin Extended-A: capital, small
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return c + 1;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;  // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

}  // namespace

int CompareFolded(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;;) {
        const unsigned char* pStart = p;
        const unsigned char* qStart = q;
        uint32_t x = *p ? FoldLetter(NextCodePoint(&p)) : 0;
        uint32_t y = *q ? FoldLetter(NextCodePoint(&q)) : 0;
        if (x == 0xFFFF) x = 0x110000u + *pStart;  // a malformed byte: itself, apart from every character
        if (y == 0xFFFF) y = 0x110000u + *qStart;
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

}  // namespace codepage
}  // namespace host

namespace host {

size_t LegacyToUtf8(LegacySet set, const char* text, char* out, size_t capacity) {
    return codepage::ToUtf8(set == LegacySet::kOem850 ? codepage::kOemToUnicode : codepage::kAnsiToUnicode,
                            text, out, capacity);
}

bool IsUtf8(const char* text, size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead == 0) return false;
        if (lead < 0x80) continue;
        int more;
        uint32_t value;
        uint32_t least;  // the smallest value this many bytes may carry
        if ((lead & 0xE0) == 0xC0) {
            more = 1, value = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, value = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, value = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            value = (value << 6) | (*p & 0x3F);
        }
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    }
    return true;
}

size_t Utf8CutLength(const char* text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    if (text[length] == '\0') return length;
    // A continuation byte at the cut belongs to a character that began before it.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

}  // namespace host
