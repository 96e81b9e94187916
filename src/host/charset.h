// The program's one character set is UTF-8: its OEM and its ANSI text alike,
// so that OemToAnsi and the other KEYBOARD conversions are the identity on
// both hosts. Bytes in the character sets of older files are turned into
// UTF-8 once, where they enter: member names stored without the UTF-8 flag
// (code page 850), settings written without it (850 for folder and command,
// 1252 for banner and message), the dialog template's texts (1252).
#pragma once
#include <cstddef>

namespace host {

enum class LegacySet { kOem850, kAnsi1252 };

// Converts NUL-terminated `text` in `set` to UTF-8. Writes at most
// capacity - 1 bytes and a terminator, never a cut character; returns the
// length written, or capacity when the text did not fit.
size_t LegacyToUtf8(LegacySet set, const char* text, char* out, size_t capacity);

// Whether the `length` bytes are well-formed UTF-8: shortest forms only, no
// surrogate halves, nothing above U+10FFFF. A NUL byte counts as malformed.
bool IsUtf8(const char* text, size_t length);

// The length of the longest start of `text` (at most `limit` bytes) that
// ends on a character boundary: where a text of UTF-8 may be cut.
size_t Utf8CutLength(const char* text, size_t limit);

}  // namespace host
