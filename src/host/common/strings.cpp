// The KERNEL string functions and wsprintf, on every host the same: our own
// formatter rather than the C library's, so that the conversions, the 32-bit
// width of 'l' arguments and the 1024-byte limit are those of Windows and do
// not depend on the platform's printf.
//
// Subtle: 'l' means the platform's LONG, which is 32 bits on both hosts; the
// callers pass DWORD values for %lx and %lu. A plain %d or %u is an int.
#include <cstdarg>
#include <cstring>

#include "host/kernel.h"

namespace host {
namespace {

constexpr int kWsprintfLimit = 1024;  // Windows' wsprintf output buffer, terminator included

// The output of one formatting run: keeps writing while there is room, then
// only counts; the terminator always fits.
struct Output {
    char* out;
    int capacity;  // bytes, terminator included (at least 1)
    int length;    // characters written

    void Put(char c) {
        if (length < capacity - 1) out[length++] = c;
    }
    void Repeat(char c, int count) {
        for (int i = 0; i < count; ++i) Put(c);
    }
};

struct Conversion {
    bool left = false;       // '-'
    bool zero = false;       // '0'
    bool alternate = false;  // '#': 0x before hex
    int width = 0;
    int precision = -1;  // -1 = none
};

void PutField(Output* o, const Conversion& conversion, const char* prefix, const char* body, int bodyLength) {
    int prefixLength = static_cast<int>(std::strlen(prefix));
    int digits = bodyLength;
    int leadingZeros = conversion.precision > digits ? conversion.precision - digits : 0;
    int total = prefixLength + leadingZeros + digits;
    int pad = conversion.width > total ? conversion.width - total : 0;
    if (!conversion.left && !conversion.zero) o->Repeat(' ', pad);
    for (int i = 0; i < prefixLength; ++i) o->Put(prefix[i]);
    if (!conversion.left && conversion.zero) o->Repeat('0', pad);
    o->Repeat('0', leadingZeros);
    for (int i = 0; i < bodyLength; ++i) o->Put(body[i]);
    if (conversion.left) o->Repeat(' ', pad);
}

void PutNumber(Output* o, Conversion conversion, DWORD magnitude, bool negative, unsigned base, bool upper) {
    const char* digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[12];
    int count = 0;
    do {
        digits[count++] = digitsOf[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    char body[12];
    for (int i = 0; i < count; ++i) body[i] = digits[count - 1 - i];
    if (conversion.precision == 0 && count == 1 && body[0] == '0') count = 0;
    if (conversion.precision >= 0) conversion.zero = false;
    const char* prefix = negative ? "-" : "";
    if (base == 16 && conversion.alternate) prefix = upper ? "0X" : "0x";
    PutField(o, conversion, prefix, body, count);
}

int Format(char* out, int capacity, const char* format, va_list args) {
    if (!out || capacity <= 0) return 0;
    Output o{out, capacity, 0};
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            o.Put(*f);
            continue;
        }
        const char* start = f++;
        Conversion conversion;
        for (;; ++f) {
            if (*f == '-')
                conversion.left = true;
            else if (*f == '0')
                conversion.zero = true;
            else if (*f == '#')
                conversion.alternate = true;
            else
                break;
        }
        while (*f >= '0' && *f <= '9') conversion.width = conversion.width * 10 + (*f++ - '0');
        if (*f == '.') {
            conversion.precision = 0;
            ++f;
            while (*f >= '0' && *f <= '9') conversion.precision = conversion.precision * 10 + (*f++ - '0');
        }
        if (conversion.left) conversion.zero = false;
        if (*f == 'l' || *f == 'h') ++f;  // 'l' is 32 bits like plain ints here; 'h' changes nothing we print
        switch (*f) {
            case 'd':
            case 'i': {
                const int32_t value = va_arg(args, int32_t);
                const DWORD magnitude = value < 0 ? 0u - static_cast<DWORD>(value)
                                                  : static_cast<DWORD>(value);
                PutNumber(&o, conversion, magnitude, value < 0, 10, false);
                break;
            }
            case 'u':
                PutNumber(&o, conversion, va_arg(args, uint32_t), false, 10, false);
                break;
            case 'x':
            case 'X':
                PutNumber(&o, conversion, va_arg(args, uint32_t), false, 16, *f == 'X');
                break;
            case 'c': {
                const char c = static_cast<char>(va_arg(args, int));
                conversion.precision = -1;
                conversion.zero = false;
                PutField(&o, conversion, "", &c, 1);
                break;
            }
            case 's': {
                const char* text = va_arg(args, const char*);
                if (!text) text = "(null)";
                int length = 0;
                while (text[length] && (conversion.precision < 0 || length < conversion.precision)) ++length;
                conversion.precision = -1;
                conversion.zero = false;
                PutField(&o, conversion, "", text, length);
                break;
            }
            case '%':
                o.Put('%');
                break;
            case '\0':  // a lone '%' at the end: print what was there
                for (const char* p = start; *p; ++p) o.Put(*p);
                --f;
                break;
            default:  // an unknown conversion is printed as it stands
                for (const char* p = start; p <= f; ++p) o.Put(*p);
                break;
        }
    }
    out[o.length] = '\0';
    return o.length;
}

}  // namespace

int lstrlen(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

char* lstrcpy(char* target, const char* source) {
    if (!target || !source) return nullptr;
    std::memmove(target, source, std::strlen(source) + 1);
    return target;
}

char* lstrcat(char* target, const char* source) {
    if (!target || !source) return nullptr;
    std::memmove(target + std::strlen(target), source, std::strlen(source) + 1);
    return target;
}

int wsprintf(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = Format(out, kWsprintfLimit, format, args);
    va_end(args);
    return length;
}

int wnsprintf(char* out, int capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = Format(out, capacity, format, args);
    va_end(args);
    return length;
}

}  // namespace host
