// The string helpers and the target path: the character test of the name
// fix-up, the last path component, and the joined target path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/globals.h"
#include "extract/targets.h"

namespace {

// Tries all 256 byte values and wants exactly 1 or 0, not just nonzero. Colon, backslash and bytes
// from 0x80 up are not in the list, so they must count as valid.
TEST(IsInvalidNameChar, ExactlyTheListedCharactersAreInvalid) {
    const std::string invalid = std::string("\x20\x22*+,/;<=>?[]|\x7F");
    for (int c = 0; c < 256; ++c) {
        bool expected = c < 0x20 || invalid.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(IsInvalidNameChar(static_cast<uint8_t>(c)), expected ? 1 : 0) << "character " << c;
    }
}

// A separator at index 0 does not count, so "\x" comes back whole, while "dir\" gives the empty
// string after its last character.
TEST(LastPathComponent, LooksBehindTheLastSeparatorButNeverAtTheFirstCharacter) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\OUT\\a\\b.txt", "b.txt"},
        {"a/b/c", "c"},
        {"dir\\", ""},
        {"\\x", "\\x"},
        {"name", "name"},
        {"", ""},
        {"a/b\\c", "c"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.path);
        EXPECT_STREQ(LastPathComponent(buffer), c.expected) << c.path;
        // EXPECT_EQ on char pointers compares addresses, so the const and non-const calls must
        // return the same place in the buffer.
        EXPECT_EQ(LastPathComponent(static_cast<const char*>(buffer)), LastPathComponent(buffer));
    }
}

// The join reads TargetFolder and MemberName and leaves its result in MemberName, so both are
// refilled for each case. An empty folder adds no leading backslash.
TEST(JoinTargetPath, JoinsWithOneBackslashAndTurnsSlashes) {
    struct Case {
        const char* folder;
        const char* member;
        const char* expected;
    } cases[] = {
        {"C:\\OUT", "a/b/c.txt", "C:\\OUT\\a\\b\\c.txt"},
        {"C:\\OUT\\", "/x.txt", "C:\\OUT\\x.txt"},
        {"C:/OUT", "x.txt", "C:\\OUT\\x.txt"},
        {"C:\\OUT", "\\x.txt", "C:\\OUT\\x.txt"},
        {"", "a/b.txt", "a\\b.txt"},
    };
    for (const Case& c : cases) {
        std::strcpy(TargetFolder, c.folder);
        std::strcpy(MemberName, c.member);
        EXPECT_EQ(JoinTargetPath(), 1);
        EXPECT_STREQ(MemberName, c.expected) << c.folder << " + " << c.member;
    }
}

}  // namespace
