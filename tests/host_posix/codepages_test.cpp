// The program's one character set: the OEM/ANSI conversions copy, the bytes
// of older files become UTF-8, and the UTF-8 helpers both hosts use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/common/codepages.h"
#include "host/host.h"

namespace {

TEST(CodePages, OemAndAnsiConversionsKeepEveryByte) {
    const char* texts[] = {"M\xC3\xA4rz",
                           "\xC5\x81\xC3\xB3"
                           "d\xC5\xBA \xE2\x82\xAC",
                           "\xE6\x97\xA5\xE6\x9C\xAC", "\x84\xFF not UTF-8"};
    for (const char* text : texts) {
        char ansi[32], oem[32];
        host::OemToAnsi(text, ansi);
        EXPECT_STREQ(ansi, text);
        host::AnsiToOem(ansi, oem);
        EXPECT_STREQ(oem, text);
    }
    char inPlace[] = "M\xC3\xA4rz\0\xC3\xB6";  // a NUL inside: the Buff form goes past it
    host::OemToAnsiBuff(inPlace, inPlace, 8);
    EXPECT_EQ(std::string(inPlace, 8), std::string("M\xC3\xA4rz\0\xC3\xB6", 8));
    char copy[8];
    host::AnsiToOemBuff(inPlace, copy, 8);
    EXPECT_EQ(std::string(copy, 8), std::string(inPlace, 8));
}

TEST(CodePages, OlderBytesBecomeUtf8) {
    struct Case {
        host::LegacySet set;
        const char* stored;
        const char* utf8;
    };
    const Case cases[] = {
        {host::LegacySet::kOem850, "\x84\x94\x81\x8E\x99\x9A\xE1",
         "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F"},
        {host::LegacySet::kOem850, "\xD5\xC4\x9B", "\xC4\xB1\xE2\x94\x80\xC3\xB8"},  // dotless i, box line, ø
        {host::LegacySet::kAnsi1252, "\xE4\xDF\x80\x96\x84",
         "\xC3\xA4\xC3\x9F\xE2\x82\xAC\xE2\x80\x93\xE2\x80\x9E"},
    };
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(host::LegacyToUtf8(c.set, c.stored, out, sizeof out), std::strlen(c.utf8));
        EXPECT_STREQ(out, c.utf8);
    }
    // "äää" needs 7 bytes with the terminator; 6 hold two characters only.
    char out[6];
    EXPECT_EQ(host::LegacyToUtf8(host::LegacySet::kOem850, "\x84\x84\x84", out, sizeof out), sizeof out);
    EXPECT_STREQ(out, "\xC3\xA4\xC3\xA4");
}

TEST(CodePages, Utf8IsCheckedAndCutAtCharacterBoundaries) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA \xE2\x82\xAC \xF0\x9F\x98\x80",
         true},
        {"\x84rger", false},              // a byte of 850
        {"\xC3", false},                  // cut in the middle
        {"\xC0\xAF", false},              // an overlong '/'
        {"\xED\xA0\x80", false},          // a surrogate half
        {"\xF4\x90\x80\x80", false},      // beyond U+10FFFF
        {std::string("a\0b", 3), false},  // a NUL inside
    };
    for (const Case& c : cases) EXPECT_EQ(host::IsUtf8(c.text.data(), c.text.size()), c.valid) << c.text;
    const char* text = "a\xC3\xA4\xE2\x82\xAC";  // 1 + 2 + 3 bytes
    const size_t cuts[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {9, 6}};
    for (const auto& cut : cuts) EXPECT_EQ(host::Utf8CutLength(text, cut[0]), cut[1]) << cut[0];
}

}  // namespace
