// Conversion between UTF-8 (what the user types and what Linux file names
// are) and the two single-byte character sets of the self-extracting file:
// OEM 850 for the folder, the command and member names, ANSI 1252 for the
// texts that the dialog shows.
#pragma once
#include <string>
#include <vector>

#include "bytes.h"

enum class CodePage { Oem850, Ansi1252 };

const char* CodePageName(CodePage page);

// Converts `utf8` into `page`. Returns false when the text is not valid UTF-8
// or holds a character that `page` has no place for; with `replace` such a
// character becomes '_' instead, `*replaced` is set and the result is true.
bool FromUtf8(const std::string& utf8, CodePage page, std::string& out, bool replace = false,
              bool* replaced = nullptr);

// The OEM 850 name with every character that ANSI 1252 lacks (box drawing,
// dotless i) replaced by '_', as the stub replaces them: a file name goes
// through the Windows character set on its way to the disk, and such a
// character cannot make that trip. `*changed` tells whether one was replaced.
std::string NameThroughAnsi(const std::string& oem, bool* changed);

// For a member name in OEM 850: when it has characters that ANSI 1252 lacks,
// either replaces them (`force`: the name is stored as the stub makes it) or
// leaves it and says what the stub will make of it, in `notes` either way.
void CheckNameThroughAnsi(std::string& oem, const std::string& shown, bool force,
                          std::vector<std::string>& notes);

// True when `text` is well-formed UTF-8 and has a character beyond ASCII.
bool IsNonAsciiUtf8(const std::string& text);

// The text of `bytes` in `page` as UTF-8; a byte the page leaves undefined is
// shown as \xNN.
std::string ToUtf8(const std::string& bytes, CodePage page);

// Info-ZIP's Unicode path field for a name written in OEM 850: the name's
// UTF-8 form, tied to the name field by its CRC-32. A central record made by
// Unix carries no code page of its own, and readers take its name bytes for
// UTF-8; this field tells them (and mksfx reading the record back) what the
// name is. Empty for a plain ASCII name, which needs none.
Bytes UnicodePathField(const std::string& oemName);
