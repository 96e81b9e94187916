// Conversion between UTF-8 (what the user types and what Linux file names
// are) and the two single-byte character sets of the self-extracting file:
// OEM 850 for the folder, the command and member names, ANSI 1252 for the
// texts that the dialog shows.
#pragma once
#include <string>

enum class CodePage { Oem850, Ansi1252 };

const char* CodePageName(CodePage page);

// Converts `utf8` into `page`. Returns false when the text is not valid UTF-8
// or holds a character that `page` has no place for; with `replace` such a
// character becomes '_' instead, `*replaced` is set and the result is true.
bool FromUtf8(const std::string& utf8, CodePage page, std::string& out, bool replace = false,
              bool* replaced = nullptr);

// True when `text` is well-formed UTF-8 and has a character beyond ASCII.
bool IsNonAsciiUtf8(const std::string& text);

// The text of `bytes` in `page` as UTF-8; a byte the page leaves undefined is
// shown as \xNN.
std::string ToUtf8(const std::string& bytes, CodePage page);
