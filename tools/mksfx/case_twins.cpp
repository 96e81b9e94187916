// Names compared as Windows compares file names: without regard to case,
// and "/" and "\" alike. Windows folds case by a table of the whole of
// Unicode; the folding here covers the scripts that member names are made
// of in practice (Latin with its accented letters, Greek, Cyrillic), which
// is where such pairs occur. A letter outside them is compared as it is, so
// a pair in another script goes without a note rather than with a false one.
#include "case_twins.h"

#include <map>

#include "bytes.h"

namespace {

// The lower-case partner of an upper-case letter of the covered ranges.
uint32_t LowerCase(uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1 letters, not the multiplication sign
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;  // Latin Extended-A: even is upper
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;  // odd is upper
    if (c == 0x178) return 0xFF;                                  // Y with diaeresis
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;                // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;                // Cyrillic with marks
    return c;
}

// The UTF-8 name as a key that is the same for names Windows takes as one:
// code points folded to lower case, separators made one, a folder's trailing
// separator dropped. Bytes that are not UTF-8 stay as they are.
std::u32string WindowsKey(const std::string& utf8) {
    std::u32string key;
    for (size_t i = 0; i < utf8.size();) {
        uint8_t b = static_cast<uint8_t>(utf8[i]);
        size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        if (i + length > utf8.size()) length = 1;
        uint32_t c = length == 1 ? b : b & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
        key.push_back(c == '\\' ? '/' : LowerCase(c));
        i += length;
    }
    while (!key.empty() && key.back() == '/') key.pop_back();
    return key;
}

}  // namespace

void NoteCaseTwins(const std::vector<WalkedMember>& members, std::vector<std::string>& notes) {
    std::map<std::u32string, std::string> first;  // key -> the first name seen with it
    for (const WalkedMember& m : members) {
        const std::string& name = m.name;  // UTF-8, as the stub makes it
        auto seen = first.emplace(WindowsKey(name), name);
        if (seen.second || seen.first->second == name || m.folder) continue;
        notes.push_back(
            "\"" + seen.first->second + "\" and \"" + name +
            "\" differ only in case: Windows keeps one file for both, so one of them is lost there "
            "(the Linux stub keeps both)");
    }
}
