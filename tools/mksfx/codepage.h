// The character sets of the self-extracting file. The stub holds all text in
// UTF-8; older files carry member names and the folder and command settings
// in OEM 850, banner and message in ANSI 1252, which the stub converts when
// it reads them. The builder writes UTF-8 and reads the older sets the same
// way for --info.
#pragma once
#include <string>

enum class CodePage { Oem850, Ansi1252 };

// True when `text` is well-formed UTF-8 (shortest forms, no surrogate halves,
// nothing past U+10FFFF).
bool IsUtf8(const std::string& text);
// True when `text` is well-formed UTF-8 and has a character beyond ASCII.
bool IsNonAsciiUtf8(const std::string& text);
// True when every byte is ASCII.
bool IsAscii(const std::string& text);

// The text of `bytes` in `page` as UTF-8; a byte the page leaves undefined is
// shown as \xNN.
std::string ToUtf8(const std::string& bytes, CodePage page);

// The text for a message: UTF-8 as it is, a byte that is not shown as \xNN.
std::string Printable(const std::string& text);

// A stored text as the stub takes it: as it stands when it is said to be
// UTF-8 and is well-formed, else read in the older `page`.
std::string AsStubTakes(const std::string& stored, bool saidUtf8, CodePage page);
