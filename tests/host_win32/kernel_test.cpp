// KERNEL and KEYBOARD services of the Windows host: memory with the
// allocation seam, modules, version and environment with their seams,
// WinExec, the OEM/ANSI conversions of the system, and the shared formatter
// as the cross compiler builds it (32-bit long, i686 va_list).
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "host/host.h"
#include "host/seams.h"

using namespace host;

namespace {

namespace fs = std::filesystem;

// The seams are state shared by the whole process, so they are cleared on both sides of each test.
// TearDown runs even when an ASSERT has left the test early, so a forced failure, a false version
// or the list of started programs never reaches the next test.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override { host::seam::Reset(); }
    void TearDown() override { host::seam::Reset(); }
};

TEST_F(KernelTest, AllocationsAreZeroFilledAndTheSeamFailsTheNthOne) {
    auto* local = static_cast<unsigned char*>(host::LocalAlloc(host::LMEM_ZEROINIT, 32776));
    ASSERT_NE(local, nullptr);
    // ASSERT stops at the first byte that is not zero, where EXPECT could report thousands of
    // them.
    for (int i = 0; i < 32776; ++i) ASSERT_EQ(local[i], 0) << i;
    EXPECT_EQ(host::LocalFree(local), nullptr);

    // A movable block has a handle that is not its address: GlobalLock gives the address,
    // GlobalHandle leads back from it, and the lock is given up before the block is freed.
    host::HGLOBAL block = host::GlobalAlloc(host::GMEM_MOVEABLE | host::GMEM_ZEROINIT, 1024);
    ASSERT_NE(block, nullptr);
    auto* address = static_cast<unsigned char*>(host::GlobalLock(block));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address[1023], 0);
    EXPECT_EQ(host::GlobalHandle(address), block);
    host::GlobalUnlock(block);
    EXPECT_EQ(host::GlobalFree(block), nullptr);

    // The count starts at this call, not at the allocations above, and LocalAlloc and GlobalAlloc
    // share it: the LocalAlloc is the first, the GlobalAlloc the second and refused, and the third
    // succeeds again.
    host::seam::FailAllocation(2);
    void* first = host::LocalAlloc(host::LMEM_ZEROINIT, 16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(host::GlobalAlloc(host::GMEM_ZEROINIT, 16), nullptr) << "the second allocation fails";
    void* third = host::LocalAlloc(host::LMEM_ZEROINIT, 16);
    EXPECT_NE(third, nullptr);
    host::LocalFree(first);
    host::LocalFree(third);
}

TEST_F(KernelTest, ModulesAreFoundByPathAndMissingLibrariesGiveZero) {
    char path[262];
    const int length = host::GetModuleFileName(nullptr, path, sizeof path);
    ASSERT_GT(length, 0);
    EXPECT_EQ(length, static_cast<int>(std::strlen(path)));
    // This ties the test to the name of its executable; a renamed build target has to be renamed
    // here too.
    EXPECT_EQ(fs::path(path).filename().string(), "host_win32_tests.exe");
    ASSERT_NE(host::GetModuleHandle(nullptr), nullptr) << "no name: the program itself";
    EXPECT_EQ(host::GetModuleHandle(path), host::GetModuleHandle(nullptr))
        << "the full path names the program's own module";

    // Eight bytes hold seven characters and the terminator, and the result counts the characters
    // copied, not the length of the full path.
    char cut[8];
    EXPECT_EQ(host::GetModuleFileName(nullptr, cut, sizeof cut), 7);
    EXPECT_EQ(std::string(cut), std::string(path, 7)) << "cut and terminated";

    EXPECT_EQ(host::LoadLibrary("no-such-library-kv.dll"), nullptr);
    host::HINSTANCE kernel = host::LoadLibrary("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(host::GetProcAddress(kernel, "GetVersion"), nullptr);
    EXPECT_EQ(host::GetProcAddress(kernel, "NoSuchEntryKv"), nullptr);
}

// Full paths are matched against the loaded modules' names without regard to
// case; the spellings the loader rewrites before comparing (a name without an
// extension gets ".dll", a "." step is dropped) must still find the module.
TEST_F(KernelTest, ModulesAreFoundByEverySpellingOfTheirFullPath) {
    host::HINSTANCE kernel = host::LoadLibrary("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    char own[262];
    char system[262];
    ASSERT_GT(host::GetModuleFileName(nullptr, own, sizeof own), 0);
    ASSERT_GT(host::GetModuleFileName(kernel, system, sizeof system), 0);
    const std::string ownPath = own;
    const std::string systemPath = system;
    // The folder is kept without its closing backslash, so the cases below add their own.
    const std::string systemFolder = systemPath.substr(0, systemPath.rfind('\\'));
    std::string shouted = ownPath;
    // The cast to unsigned char matters for path bytes above 0x7F: toupper is undefined for a
    // negative value.
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // A null in expected means that no module may be found. The program's path with ".txt" added
    // begins with the full path of a loaded module, so a comparison of the beginning alone would
    // wrongly accept it.
    const struct {
        std::string path;
        host::HMODULE expected;
        const char* what;
    } cases[] = {
        {shouted, host::GetModuleHandle(nullptr), "the program's path in capitals"},
        {systemPath, kernel, "a library's full path"},
        {systemPath.substr(0, systemPath.size() - 4), kernel, "without its extension"},
        {systemFolder + "\\.\\kernel32.dll", kernel, "through a \".\" step"},
        {ownPath + ".txt", nullptr, "a file that no module is"},
        {systemFolder + "\\no-such-library-kv.dll", nullptr, "a missing file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::GetModuleHandle(c.path.c_str()), c.expected) << c.what << ": " << c.path;
}

TEST_F(KernelTest, VersionAndEnvironmentFollowTheirSeams) {
    // The real version is read before the seam changes it, so that the return to it can be checked
    // after 0 has switched the seam off.
    const host::DWORD real = host::GetVersion();
    EXPECT_GE(real & 0xFF, 4) << "a 32-bit program sees Windows 4.0 or later";
    // The low byte is the major version and the next one the minor: 0x5F03 reads as 3 and 0x5F,
    // that is 95.
    host::seam::SetWindowsVersion(0x5F03);
    EXPECT_EQ(host::GetVersion(), 0x5F03u);
    host::seam::SetWindowsVersion(0);
    EXPECT_EQ(host::GetVersion(), real);

    auto find = [](const char* block, const std::string& entry) {
        // The block is a row of terminated strings closed by an empty one. With "TEMP=C:\Ziel" and
        // "A=b", s moves on by 13, then by 4, and stands on the closing NUL. The whole entry must
        // match, not just its name.
        for (const char* s = block; *s; s += std::strlen(s) + 1)
            if (entry == s) return true;
        return false;
    };
    EXPECT_TRUE(find(host::GetDOSEnvironment(), "KELVOR_HOST_TEST=present"))
        << "the real block holds the variable ctest sets";
    // The given entries replace the real block instead of adding to it, and keep their order: the
    // first is what the block's address reads as.
    host::seam::SetEnvironment({"TEMP=C:\\Ziel", "A=b"});
    const char* block = host::GetDOSEnvironment();
    EXPECT_STREQ(block, "TEMP=C:\\Ziel");
    EXPECT_TRUE(find(block, "A=b"));
    EXPECT_FALSE(find(block, "KELVOR_HOST_TEST=present"));
    // Clearing leaves an empty block; it does not bring the real one back.
    host::seam::ClearEnvironment();
    EXPECT_EQ(*host::GetDOSEnvironment(), '\0');
}

TEST_F(KernelTest, WindowsDirectoryAndProfileDefaults) {
    char windows[251];
    const host::UINT length = host::GetWindowsDirectory(windows, sizeof windows);
    ASSERT_GT(length, 0u);
    EXPECT_TRUE(fs::is_directory(windows)) << windows;
    char value[16];
    // The result is the number of characters copied without the terminator: 0 for the empty
    // default, 4 for "dflt".
    EXPECT_EQ(host::GetProfileString("KvNoSuchSection", "zip", "", value, sizeof value), 0);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(host::GetProfileString("KvNoSuchSection", "zip", "dflt", value, sizeof value), 4);
    EXPECT_STREQ(value, "dflt");
}

TEST_F(KernelTest, WinExecStartsProgramsAndRecordsOnlyThoseStarted) {
    const fs::path marker = fs::temp_directory_path() / "kv_winexec_marker.txt";
    // A marker left by an earlier run would pass for this one's.
    fs::remove(marker);
    const std::string command = "cmd.exe /c echo started> \"" + marker.string() + "\"";
    // WinExec answers above 31 for a started program; values up to 31 are errors.
    EXPECT_GT(host::WinExec(command.c_str(), host::SW_HIDE), 31u);
    ASSERT_EQ(host::seam::StartedPrograms().size(), 1u);
    EXPECT_EQ(host::seam::StartedPrograms()[0], command);
    // The program runs on its own; wait for its file (this is no timing check).
    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop gives up after 200 waits of 50 ms, about ten seconds, so a program that never ran
    // fails here instead of hanging the test.
    EXPECT_TRUE(fs::exists(marker));
    // The command may still have the file open; the form with an error code keeps a failed removal
    // from throwing.
    std::error_code ignored;
    fs::remove(marker, ignored);

    EXPECT_LE(host::WinExec("kv-no-such-program.exe", host::SW_SHOWNORMAL), 31u);
    // This command could start, so the refusal comes from the seam alone.
    host::seam::FailWinExec(true);
    EXPECT_EQ(host::WinExec("cmd.exe /c exit", host::SW_HIDE), 2u);
    EXPECT_EQ(host::seam::StartedPrograms().size(), 1u) << "refused starts are not recorded";
}

// A program that requires administrator rights cannot be created directly
// (error 740); WinExec then starts it through the shell, which asks for the
// rights, and answers as for any started program.
TEST_F(KernelTest, WinExecStartsAProgramThatRequiresElevationThroughTheShell) {
    const fs::path marker = fs::temp_directory_path() / "kv_winexec_elevated.txt";
    fs::remove(marker);
    host::seam::RequireElevation(true);
    const std::string command = "cmd.exe /c echo started> \"" + marker.string() + "\"";
    EXPECT_GT(host::WinExec(command.c_str(), host::SW_HIDE), 31u);
    // The refused direct start and the one through the shell count as one program.
    ASSERT_EQ(host::seam::StartedPrograms().size(), 1u);
    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(marker));
    std::error_code ignored;
    fs::remove(marker, ignored);
    EXPECT_LE(host::WinExec("kv-no-such-program.exe", host::SW_SHOWNORMAL), 31u) << "the refusal stays";
}

TEST_F(KernelTest, ShiftKeySeam) {
    // Only the sign is tested, because the low bit changes with each press and says nothing about
    // the key being down.
    EXPECT_GE(host::GetKeyState(host::VK_SHIFT), 0) << "nobody holds Shift under the test";
    host::seam::SetShiftDown(true);
    EXPECT_LT(host::GetKeyState(host::VK_SHIFT), 0) << "high bit set";
}

// The literal below is split before the "d" because a hex escape takes in every hex digit that
// follows it.
TEST_F(KernelTest, OemAndAnsiAreTheProgramsUtf8WhateverTheSystemsCodePages) {
    // The system's OemToCharA would turn these into other letters under any
    // code page but the right one; the program's conversions keep them.
    const char text[] =
        "\xC3\xA4\xC3\xB6 \xC5\x81\xC3\xB3"
        "d\xC5\xBA \xE2\x82\xAC \xE6\x97\xA5 A-z";
    char buffer[32];
    host::OemToAnsi(text, buffer);
    EXPECT_STREQ(buffer, text);
    host::AnsiToOem(buffer, buffer);  // in place
    EXPECT_STREQ(buffer, text);
    char counted[4] = {'\xC3', '\0', '\xA4', 'x'};  // the counted forms pass a NUL through
    // Only three bytes are converted, so the "x" lies outside the count. The NUL splits a two-byte
    // letter, and both halves must still come through unchanged.
    host::OemToAnsiBuff(counted, counted, 3);
    EXPECT_EQ(std::string(counted, 4), std::string("\xC3\0\xA4x", 4));
}

TEST_F(KernelTest, WsprintfAsTheCrossCompilerBuildsIt) {
    struct Case {
        const char* expected;
        std::string produced;
    } cases[] = {
        {"Dekomprimiere a.txt",
         [] {
             char b[64];
             host::wsprintf(b, "Dekomprimiere %s", "a.txt");
             return std::string(b);
         }()},
        {"12 Dateien",
         [] {
             char b[64];
             host::wsprintf(b, "%d Dateien", 12);
             return std::string(b);
         }()},
        {"-5|4294967295",
         [] {
             char b[64];
             host::wsprintf(b, "%d|%lu", -5, 0xFFFFFFFFul);
             return std::string(b);
         }()},
        {"0000beef|DEADBEEF",
         [] {
             char b[64];
             // The width of 8 with a leading 0 pads "beef" to eight digits, and the case of the x
             // decides the case of the digits.
             host::wsprintf(b, "%08lx|%lX", 0xBEEFul, 0xDEADBEEFul);
             return std::string(b);
         }()},
        {"[  ab][ab  ]",
         [] {
             char b[64];
             host::wsprintf(b, "[%4s][%-4s]", "ab", "ab");
             return std::string(b);
         }()},
        {"%c=x",
         [] {
             char b[64];
             // The doubled percent sign gives one and takes no argument, so the "c" after it is
             // plain text and 'x' goes to the second %c.
             host::wsprintf(b, "%%c=%c", 'x');
             return std::string(b);
         }()},
        {"-2147483648",
         [] {
             char b[64];
             // The lowest 32-bit long is written as a subtraction because 2147483648 itself does
             // not fit that type. Its negation does not fit either, which a formatter has to allow
             // for.
             host::wsprintf(b, "%ld", -2147483647L - 1);
             return std::string(b);
         }()},
    };
    for (const Case& c : cases) EXPECT_EQ(c.produced, c.expected);

    const std::string longText(2000, 'y');
    static char big[4096];
    // The fill shows where writing stopped: 1023 characters, the terminator at index 1023, and an
    // untouched Z at 1024. The array is larger than the text, so a missing limit would show up as
    // a failed check, not as an overrun.
    std::memset(big, 'Z', sizeof big);
    EXPECT_EQ(host::wsprintf(big, "%s", longText.c_str()), 1023);
    EXPECT_EQ(std::strlen(big), 1023u) << "at most 1024 bytes with the terminator, as Windows";
    EXPECT_EQ(big[1024], 'Z');

    char small[8];
    // The full text "abcdef-99" has nine characters; seven fit beside the terminator, so the cut
    // falls inside the output of the format, before the number.
    host::wnsprintf(small, sizeof small, "%s-%d", "abcdef", 99);
    EXPECT_STREQ(small, "abcdef-") << "cut to the capacity and terminated";
}

}  // namespace
