// The two code pages of the platform layer: OEM 850, in which DOS file names
// travel, and ANSI 1252, in which the user reads. Tables for the conversions
// between them and to Unicode, and the UTF-8 conversions that the Linux host
// needs at its edges (file names on disk, the terminal).
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/types.h"

namespace host {
namespace codepage {

extern const BYTE kOemToAnsi[256];
extern const BYTE kAnsiToOem[256];
extern const uint16_t kOemToUnicode[256];
extern const uint16_t kAnsiToUnicode[256];

// Converts NUL-terminated text in the code page of `table` to UTF-8. Writes at
// most capacity - 1 bytes and a terminator (never a cut character); returns
// the length written, or capacity when the text did not fit.
size_t ToUtf8(const uint16_t* table, const char* text, char* out, size_t capacity);
// Converts NUL-terminated UTF-8 to the code page of `table`; characters the
// code page lacks, and malformed bytes, become '_'. Same limits as ToUtf8.
size_t FromUtf8(const uint16_t* table, const char* utf8, char* out, size_t capacity);

}  // namespace codepage
}  // namespace host
