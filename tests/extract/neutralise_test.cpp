// The safety net for member names on its own: the components that could
// lead out of the target folder are dropped, and on the Windows host a file
// name that names a device loses the device. Built for both hosts (under the
// cross build it runs through Wine), since the device rule is the Windows
// host's alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "extract/names.h"

namespace {

#if defined(_WIN32)
constexpr bool kWindowsHost = true;
#else
constexpr bool kWindowsHost = false;
#endif

struct Case {
    const char* name;
    const char* expected;
};

void ExpectNeutralised(const Case& c) {
    char buffer[64];
    std::strcpy(buffer, c.name);
    EXPECT_EQ(NeutraliseMemberName(buffer), static_cast<int>(std::strlen(c.expected))) << c.name;
    EXPECT_STREQ(buffer, c.expected) << c.name;
}

TEST(NeutraliseMemberName, DropsEveryComponentThatLeadsOutside) {
    const Case cases[] = {
        {"a/b/c.txt", "a\\b\\c.txt"},
        {"../evil.txt", "evil.txt"},
        {"..\\..\\evil.txt", "evil.txt"},
        {"a/../../b.txt", "a\\b.txt"},
        {"/abs/x.txt", "abs\\x.txt"},
        {"\\\\server\\share\\x.txt", "server\\share\\x.txt"},
        {"C:\\win\\x.txt", "win\\x.txt"},
        {"c:x.txt", "x.txt"},
        {"\\C:\\x.txt", "x.txt"},
        {"a/C:/x.txt", "a\\C:\\x.txt"},  // not a drive there: an ordinary component
        {"./x.txt", "x.txt"},
        {".. /x.txt", "x.txt"},  // Windows would strip the blank
        {".../x.txt", "x.txt"},
        {"a//b", "a\\b"},
        {"..", ""},
        {"/", ""},
        {"C:", ""},
        {"", ""},
        {"..x/.y", "..x\\.y"},  // dots with a name are names
    };
    for (const Case& c : cases) ExpectNeutralised(c);
}

// Windows opens these names as devices in any folder and with any extension;
// only the file name is changed, and only on the Windows host.
TEST(NeutraliseMemberName, FileNamedLikeADeviceLosesTheDeviceOnWindowsOnly) {
    struct DeviceCase {
        const char* name;
        const char* onWindows;
    } cases[] = {
        {"docs/nul.txt", "docs\\nu_.txt"},
        {"CON", "CO_"},
        {"Com9.tar.gz", "Com_.tar.gz"},
        {"lpt1/x.txt", "lpt1\\x.txt"},  // a folder is no device: left alone
        {"aux .txt", "au_ .txt"},
        {"prn:", "pr_:"},
        {"console.txt", "console.txt"},
        {"com0", "com0"},
        {"nul2", "nul2"},
    };
    for (const DeviceCase& c : cases) {
        std::string kept = c.name;
        for (char& ch : kept)
            if (ch == '/') ch = '\\';
        ExpectNeutralised(Case{c.name, kWindowsHost ? c.onWindows : kept.c_str()});
    }
}

}  // namespace
