// OEM 850 <-> ANSI 1252 and the UTF-8 edges of the Linux host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/common/codepages.h"
#include "host/host.h"

namespace {

using host::codepage::kAnsiToUnicode;
using host::codepage::kOemToUnicode;

TEST(CodePages, UmlautsAndSharpSRoundTrip) {
    struct Case {
        unsigned char oem, ansi;
        const char* utf8;
    };
    const Case cases[] = {
        {0x84, 0xE4, "ä"}, {0x94, 0xF6, "ö"}, {0x81, 0xFC, "ü"}, {0x8E, 0xC4, "Ä"},
        {0x99, 0xD6, "Ö"}, {0x9A, 0xDC, "Ü"}, {0xE1, 0xDF, "ß"},
    };
    for (const Case& c : cases) {
        char oem[2] = {static_cast<char>(c.oem), 0}, ansi[2], back[2];
        host::OemToAnsi(oem, ansi);
        EXPECT_EQ(static_cast<unsigned char>(ansi[0]), c.ansi) << c.utf8;
        host::AnsiToOem(ansi, back);
        EXPECT_EQ(static_cast<unsigned char>(back[0]), c.oem) << c.utf8;
        char utf8[8];
        host::codepage::ToUtf8(kOemToUnicode, oem, utf8, sizeof utf8);
        EXPECT_STREQ(utf8, c.utf8);
        host::codepage::ToUtf8(kAnsiToUnicode, ansi, utf8, sizeof utf8);
        EXPECT_STREQ(utf8, c.utf8);
    }
}

TEST(CodePages, EveryCharacterBothPagesShareRoundTrips) {
    // A byte whose character exists in the other page must come back
    // unchanged; only the ones mapped to a stand-in may not.
    for (int b = 0; b < 256; ++b) {
        const unsigned char ansi = host::codepage::kOemToAnsi[b];
        if (kAnsiToUnicode[ansi] == kOemToUnicode[b]) {
            EXPECT_EQ(host::codepage::kAnsiToOem[ansi], b) << "OEM byte " << b;
        }
        const unsigned char oem = host::codepage::kAnsiToOem[b];
        if (kOemToUnicode[oem] == kAnsiToUnicode[b]) {
            EXPECT_EQ(host::codepage::kOemToAnsi[oem], b) << "ANSI byte " << b;
        }
    }
}

TEST(CodePages, MissingCharactersBecomeNearestByte) {
    struct Case {
        unsigned char from;
        bool oemToAnsi;
        char to;
    };
    const Case cases[] = {
        {0xC4, true, '-'},   // box drawing horizontal
        {0xB3, true, '|'},   // box drawing vertical
        {0xC5, true, '+'},   // box drawing cross
        {0xB0, true, '_'},   // light shade
        {0x8A, false, 'S'},  // Š: the base letter
        {0x93, false, '"'},  // left double quotation mark
        {0x80, false, '_'},  // euro sign
    };
    for (const Case& c : cases) {
        const unsigned char got = c.oemToAnsi ? host::codepage::kOemToAnsi[c.from]
                                              : host::codepage::kAnsiToOem[c.from];
        EXPECT_EQ(got, static_cast<unsigned char>(c.to)) << "byte " << int(c.from);
    }
}

TEST(CodePages, ConversionInPlaceAndByLength) {
    char text[] = "M\x84rz\0\x94";  // a NUL inside: the Buff form goes past it
    host::OemToAnsiBuff(text, text, 7);
    EXPECT_EQ(std::string(text, 7), std::string("M\xE4rz\0\xF6", 7));
    host::AnsiToOemBuff(text, text, 7);
    EXPECT_EQ(std::string(text, 7), std::string("M\x84rz\0\x94", 7));
    char word[] = "Gr\xE1\xE1";
    host::OemToAnsi(word, word);
    EXPECT_STREQ(word, "Gr\xDF\xDF");
}

TEST(CodePages, Utf8ConversionsCutWholeCharactersAndMarkStrangers) {
    char out[16];
    // "äää" needs 7 bytes with the terminator; 6 hold two characters only.
    EXPECT_EQ(host::codepage::ToUtf8(kOemToUnicode, "\x84\x84\x84", out, 6), 6u);
    EXPECT_STREQ(out, "ää");
    EXPECT_EQ(host::codepage::FromUtf8(kOemToUnicode, "März€", out, sizeof out), 5u);
    EXPECT_STREQ(out, "M\x84rz_");  // 850 has no euro sign
    EXPECT_EQ(host::codepage::FromUtf8(kAnsiToUnicode, "a\xC3(b", out, sizeof out), 4u);
    EXPECT_STREQ(out, "a_(b");  // a malformed sequence costs one byte
}

}  // namespace
