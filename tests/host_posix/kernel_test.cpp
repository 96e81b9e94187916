// KERNEL on Linux: memory, version, environment, Windows directory, WIN.INI.
#include <cstdlib>
#include <cstring>
#include <string>

#include "support.h"

namespace {

// Exercises the host's memory blocks, version number, environment block, Windows directory and
// profile strings through the calls the program uses. The tests steer the results through
// environment variables and the seam functions. KELVORSFX_WINDIR is shared by the whole process,
// so TearDown removes it before the base class cleans up. The profile tests use it to choose the
// folder in which WIN.INI is looked for.
class KernelTest : public test::ScratchTest {
protected:
    void TearDown() override {
        unsetenv("KELVORSFX_WINDIR");
        test::ScratchTest::TearDown();
    }
};

TEST_F(KernelTest, BlocksComeZeroFilled) {
    // The second round gets blocks of the same sizes that the first round
    // filled and freed.
    for (int round = 0; round < 2; ++round) {
        for (const unsigned size : {2068u, 132u, 2068u * 8}) {
            auto* local = static_cast<unsigned char*>(host::LocalAlloc(host::LMEM_ZEROINIT, size));
            ASSERT_NE(local, nullptr);
            for (unsigned i = 0; i < size; ++i)
                ASSERT_EQ(local[i], 0) << "round " << round << ", size " << size;
            // Leaves a pattern other than zero behind, so that memory handed out again in the
            // second round shows whether it was cleared.
            std::memset(local, 0xA5, size);
            EXPECT_EQ(host::LocalFree(local), nullptr);
        }
    }
}

TEST_F(KernelTest, MoveableGlobalBlockIsReachedOnlyThroughLock) {
    host::HGLOBAL block = host::GlobalAlloc(host::GMEM_MOVEABLE | host::GMEM_ZEROINIT, 1024);
    ASSERT_NE(block, nullptr);
    auto* data = static_cast<unsigned char*>(host::GlobalLock(block));
    ASSERT_NE(data, nullptr);
    EXPECT_NE(static_cast<void*>(data), block);  // the handle is no address
    EXPECT_EQ(data[1023], 0);
    // The way back from the address to the handle, needed where only the locked pointer is at
    // hand.
    EXPECT_EQ(host::GlobalHandle(data), block);
    EXPECT_EQ(host::GlobalUnlock(block), host::FALSE);  // no lock left
    EXPECT_EQ(host::GlobalFree(block), nullptr);

    // Without GMEM_MOVEABLE the handle is the address itself, so lock and handle lookup both
    // return the same value.
    host::HGLOBAL fixed = host::GlobalAlloc(host::GMEM_ZEROINIT, 500);
    EXPECT_EQ(host::GlobalLock(fixed), fixed);
    EXPECT_EQ(host::GlobalHandle(fixed), fixed);
    host::GlobalUnlock(fixed);
    host::GlobalFree(fixed);
}

TEST_F(KernelTest, VersionIsWindows4UnlessTheSeamSaysOtherwise) {
    // The low byte is the major version and the next byte the minor one: 0x0004 is 4.0, and 0x5F03
    // is 3.95.
    EXPECT_EQ(host::GetVersion() & 0xFFFF, 0x0004u);
    host::seam::SetWindowsVersion(0x5F03);
    EXPECT_EQ(host::GetVersion() & 0xFFFF, 0x5F03u);
}

// The strings of an environment block, in order.
std::vector<std::string> Entries(const char* block) {
    std::vector<std::string> entries;
    // Each string ends with a zero and an empty string ends the block, so "A=1", "B=2" and a
    // further zero give two entries. A block that starts with a zero gives none.
    for (const char* p = block; *p; p += std::strlen(p) + 1) entries.push_back(p);
    return entries;
}

TEST_F(KernelTest, EnvironmentRealReplacedAndEmpty) {
    ASSERT_EQ(setenv("KELVOR_TEST_UMLAUT", "M\xC3\xA4rz", 1), 0);  // set before the block is first built
    bool found = false;
    for (const std::string& e : Entries(host::GetDOSEnvironment()))
        found |= e == "KELVOR_TEST_UMLAUT=M\xC3\xA4rz";  // UTF-8 as the system has it
    EXPECT_TRUE(found);
    host::seam::SetEnvironment({"PATH=C:\\DOS", "TEMP=C:\\TMP"});
    EXPECT_EQ(Entries(host::GetDOSEnvironment()), (std::vector<std::string>{"PATH=C:\\DOS", "TEMP=C:\\TMP"}));
    // An empty environment is a state of its own. SetEnvironment with an empty list does not make
    // one but drops the replacement, as the last check shows.
    host::seam::ClearEnvironment();
    EXPECT_EQ(host::GetDOSEnvironment()[0], '\0');
    host::seam::SetEnvironment({});
    EXPECT_FALSE(Entries(host::GetDOSEnvironment()).empty());  // the real one again
}

TEST_F(KernelTest, WindowsDirectoryFromTheVariableOrHome) {
    char buffer[251];
    ASSERT_EQ(setenv("KELVORSFX_WINDIR", "/srv/win", 1), 0);
    // 8 is the length of "/srv/win" without its terminator. The call with a size of 4 answers 9,
    // which counts the terminator too.
    EXPECT_EQ(host::GetWindowsDirectory(buffer, sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "/srv/win");
    EXPECT_EQ(host::GetWindowsDirectory(buffer, 4), 9u);  // too small: the size it needs
    unsetenv("KELVORSFX_WINDIR");
    const char* home = std::getenv("HOME");
    host::GetWindowsDirectory(buffer, sizeof buffer);
    // An unset HOME counts as empty, which leaves "/.kelvorsfx".
    EXPECT_EQ(std::string(buffer), std::string(home ? home : "") + "/.kelvorsfx");
}

TEST_F(KernelTest, ProfileStringFromWinIni) {
    ASSERT_EQ(setenv("KELVORSFX_WINDIR", dir_.c_str(), 1), 0);
    // The file mixes both line ends and letter cases and puts a zip key under [windows] first,
    // which must not answer for [extensions]. Blanks around key and value are dropped, and so are
    // the quotes around the arj value.
    test::WriteFile(Path("WIN.INI"),
                    "[windows]\nzip=falsch\n"
                    "; comment\n"
                    "[extensions]\r\n"
                    "  ZIP = /opt/kelvor/kelvor ^.zip  \r\n"
                    "arj=\"/usr/bin/unarj\"\n"
                    "txt=/usr/bin/l\xC3\xA4ser\n");
    char buffer[262];
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    };
    const Case cases[] = {
        {"Extensions", "zip", "/opt/kelvor/kelvor ^.zip"},
        {"EXTENSIONS", "Arj", "/usr/bin/unarj"},
        {"Extensions", "txt", "/usr/bin/l\xC3\xA4ser"},  // UTF-8 in the file and to the program
        {"Extensions", "rar", "vorgabe"},
        {"Fehlt", "zip", "vorgabe"},
    };
    // Sections and keys match without regard to case; a missing key or section gives "vorgabe".
    // The result is the length without the terminator.
    for (const Case& c : cases) {
        const int length = host::GetProfileString(c.section, c.key, "vorgabe", buffer, 261);
        EXPECT_STREQ(buffer, c.want) << c.section << "/" << c.key;
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.want)));
    }
    // Five bytes hold four characters and the terminator, so the value is cut to "/opt" and 4 is
    // returned.
    EXPECT_EQ(host::GetProfileString("Extensions", "zip", "", buffer, 5), 4);
    EXPECT_STREQ(buffer, "/opt");
    EXPECT_EQ(host::GetProfileString("Extensions", "rar", "", buffer, 261), 0);
}

TEST_F(KernelTest, ProfileStringWithoutWinIniGivesTheDefault) {
    // The folder "leer" is never created, so there is no WIN.INI to open.
    ASSERT_EQ(setenv("KELVORSFX_WINDIR", Path("leer").c_str(), 1), 0);
    char buffer[16];
    EXPECT_EQ(host::GetProfileString("Extensions", "zip", "", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
