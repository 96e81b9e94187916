// wsprintf, wnsprintf and the string functions.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"

namespace {

TEST(Wsprintf, Conversions) {
    char out[256];
    struct Case {
        // A copy and not a pointer, because each call of f overwrites the one buffer before any
        // case is compared.
        std::string got, want;
    };
    auto f = [&](const char* format, auto... args) {
        host::wsprintf(out, format, args...);
        return std::string(out);
    };
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int. The l
    // conversions take 32-bit values, the width of long on Windows. A lone % at the end and an
    // unknown conversion come out as text.
    const Case cases[] = {
        {f("Datei %s", "a.txt"), "Datei a.txt"},
        {f("%d Dateien", 12), "12 Dateien"},
        {f("%d", -2147483647 - 1), "-2147483648"},
        {f("%u", 4294967295u), "4294967295"},
        {f("%08lx (sollte %08lx sein)", uint32_t{0xDEADBEEF}, uint32_t{0x1F}),
         "deadbeef (sollte 0000001f sein)"},
        {f("%lX %x", uint32_t{0xABCDEF}, 255u), "ABCDEF ff"},
        {f("%lu %ld", uint32_t{3000000000u}, int32_t{-5}), "3000000000 -5"},
        {f("[%5d][%-5d][%05d]", 42, 42, -42), "[   42][42   ][-0042]"},
        {f("[%6s][%-6s][%.2s]", "ab", "ab", "abc"), "[    ab][ab    ][ab]"},
        {f("%c%c 100%%", 'o', 'k'), "ok 100%"},
        {f("%#x", 0x1Fu), "0x1f"},
        {f("%s", static_cast<const char*>(nullptr)), "(null)"},
        {f("Rest %"), "Rest %"},
        {f("%q"), "%q"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Wsprintf, WritesAtMost1024BytesWithTheTerminator) {
    const std::string long_text(2000, 'x');
    char out[2048];
    std::fill(out, out + sizeof out, '#');
    EXPECT_EQ(host::wsprintf(out, "%s", long_text.c_str()), 1023);
    EXPECT_EQ(std::string(out), std::string(1023, 'x'));
    EXPECT_EQ(out[1024], '#');  // nothing behind the terminator
}

TEST(Wnsprintf, CutsToTheCapacityAndTerminates) {
    char out[8];
    std::fill(out, out + sizeof out, '#');
    // Capacity 6 holds 5 characters and the terminator in out[5]; the result counts the characters
    // written, where snprintf would report the full 14.
    EXPECT_EQ(host::wnsprintf(out, 6, "Datei %s", "lang.txt"), 5);
    EXPECT_STREQ(out, "Datei");
    EXPECT_EQ(out[6], '#');
    EXPECT_EQ(host::wnsprintf(out, 4, "%05d", 7), 3);  // cut inside the padding
    EXPECT_STREQ(out, "000");
    EXPECT_EQ(host::wnsprintf(out, 1, "abc"), 0);
    EXPECT_STREQ(out, "");
}

TEST(Strings, CompareWithoutRegardToCase) {
    EXPECT_EQ(host::lstrcmpi("Kelvor", "KELVOR"), 0);
    // Letter by letter of the program's UTF-8: Ärger, Łódź, МИР, Ω.
    EXPECT_EQ(host::lstrcmpi("\xC3\x84rger", "\xC3\xA4RGER"), 0);
    // The literals are split because a hex escape takes every hex digit that follows, so D would
    // join \x93.
    EXPECT_EQ(host::lstrcmpi("\xC5\x81\xC3\x93"
                             "D\xC5\xB9",
                             "\xC5\x82\xC3\xB3"
                             "d\xC5\xBA"),
              0);
    // The last letter changes its lead byte as well, D0 A0 to D1 80, so folding single bytes would
    // not match it.
    EXPECT_EQ(host::lstrcmpi("\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"), 0);
    EXPECT_EQ(host::lstrcmpi("\xCE\xA9", "\xCF\x89"), 0);
    EXPECT_NE(host::lstrcmpi("\x84", "\xC2\x84"), 0);  // a malformed byte is not the character of its number
    EXPECT_EQ(host::lstrcmpi("\\tmp\\Out\\prog", "\\TMP\\out\\PROG"), 0);
    EXPECT_LT(host::lstrcmpi("abc", "abd"), 0);
    EXPECT_GT(host::lstrcmpi("abcd", "ABC"), 0);
    EXPECT_NE(host::lstrcmpi("kelvor.exe", "kelvor"), 0);
    // U+00D7 and U+00F7 lie 20h apart like the letter pairs around them; a fold over the whole
    // range would make them equal.
    EXPECT_NE(host::lstrcmpi("\xC3\x97", "\xC3\xB7"), 0);  // × and ÷ are no letters
}

TEST(Strings, CopyConcatenateLength) {
    char buffer[32];
    EXPECT_EQ(host::lstrcpy(buffer, "C:\\TEMP"), buffer);
    EXPECT_EQ(host::lstrcat(buffer, "\\out"), buffer);
    EXPECT_STREQ(buffer, "C:\\TEMP\\out");
    EXPECT_EQ(host::lstrlen(buffer), 11);
    EXPECT_EQ(host::lstrlen(nullptr), 0);
}

TEST(CatchThrow, UnwindsToTheArmedPointWithItsCode) {
    static host::CATCHBUF point;
    // Changed between Catch and Throw: volatile keeps the count valid after the jump back.
    volatile int passes = 0;
    const int code = Catch(point);
    ++passes;
    if (code == 0) host::Throw(point, 2);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(passes, 2);
    const int again = Catch(point);
    // Arriving as 0, the code would send this line into the same throw again without end, so it
    // arrives as 1.
    if (again == 0) host::Throw(point, 0);  // a code of 0 would look like the first pass
    EXPECT_EQ(again, 1);
}

}  // namespace
