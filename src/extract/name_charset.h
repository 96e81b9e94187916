// A member name in the program's one character set (UTF-8), whatever the
// archive stored: see name_charset.cpp.
#pragma once
#include <cstdint>

// MemberName holds the name as stored (`storedLength` bytes); the archive
// stands at the record's extra field of `extraLength` bytes, and `flags` are
// the record's general-purpose flags. Reads the extra field and leaves
// MemberName in UTF-8 and the archive behind the field. A name that does
// not fit in UTF-8 ends the run as too long.
void TakeNameInUtf8(uint16_t storedLength, uint16_t extraLength, uint16_t flags);
