// The two code pages of older files: OEM 850 (member names, folder and
// command settings) and ANSI 1252 (banner and message settings, the dialog
// template). Their tables to Unicode, the UTF-8 conversions over them, and
// the UTF-8 helpers both hosts share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/types.h"

namespace host {
namespace codepage {

extern const uint16_t kOemToUnicode[256];
extern const uint16_t kAnsiToUnicode[256];

// Converts NUL-terminated text in the code page of `table` to UTF-8. Writes at
// most capacity - 1 bytes and a terminator (never a cut character); returns
// the length written, or capacity when the text did not fit.
size_t ToUtf8(const uint16_t* table, const char* text, char* out, size_t capacity);
// Decodes one UTF-8 character at *text and moves past it; malformed input
// yields 0xFFFF and moves one byte.
uint32_t NextCodePoint(const unsigned char** text);
// Compares two UTF-8 texts without regard to case, character by character:
// the letters of Latin-1, Latin Extended-A, Greek and Cyrillic fold to
// their small forms; malformed bytes compare as themselves. <0, 0, >0.
int CompareFolded(const char* a, const char* b);

}  // namespace codepage
}  // namespace host
