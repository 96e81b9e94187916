// OEM 850 and ANSI 1252: the generated tables (tools/gen_codepages.py) and
// the UTF-8 conversions over them.
//
// Subtle: the byte tables are not inverses of each other everywhere. Both
// code pages share the Latin-1 letters (the umlauts among them) and those
// round-trip; what one of them lacks (box drawing in 850, typographic quotes
// in 1252) maps to the nearest byte and does not come back.
#include "host/common/codepages.h"

namespace host {
namespace codepage {

#include "host/common/codepage_tables.inc"

namespace {

constexpr BYTE kUnmappable = '_';  // stands for a character the code page lacks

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

}  // namespace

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

size_t FromUtf8(const uint16_t* table, const char* utf8, char* out, size_t capacity) {
    if (capacity == 0) return 0;
    size_t length = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        if (length + 1 >= capacity) {
            out[length] = '\0';
            return capacity;
        }
        const uint32_t point = NextCodePoint(&p);
        BYTE byte = kUnmappable;
        if (point < 0x80) {
            byte = static_cast<BYTE>(point);
        } else {
            for (int b = 0x80; b < 256; ++b) {
                if (table[b] == point) {
                    byte = static_cast<BYTE>(b);
                    break;
                }
            }
        }
        out[length++] = static_cast<char>(byte);
    }
    out[length] = '\0';
    return length;
}

}  // namespace codepage
}  // namespace host
