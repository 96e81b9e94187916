// Modules on Linux: the in-use test of the extraction asks GetModuleHandle
// with a DOS path and compares GetModuleFileName's answer with that path.
#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support.h"

using namespace host;

namespace {

// Checks that files the test process has mapped, its own executable and the C library, are found
// by DOS path or bare name, and that other files are not. ExecutablePath and LibcPath ask the
// system for the true paths, and DosForm spells them as the program would. InUse then makes the
// same pair of calls as the extraction and compares the names.
class ModulesTest : public test::ScratchTest {};

std::string ExecutablePath() {
    char path[4096];
    // readlink writes no terminator, so the string is built from the returned length; a failure
    // gives an empty string.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string LibcPath() {
    Dl_info info;
    // Looks up which loaded file holds the address of printf, so no library path has to be
    // assumed.
    return dladdr(reinterpret_cast<void*>(&std::printf), &info) && info.dli_fname ? info.dli_fname : "";
}

// Only a to z are raised, by 32, so bytes of UTF-8 letters stay as they are: "/usr/a" becomes
// "\USR\A".
std::string DosForm(std::string path, bool upper) {
    for (char& c : path) {
        if (c == '/')
            c = '\\';
        else if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return path;
}

// What IsFileInUse does with a target path.
bool InUse(const std::string& target) {
    // Stays empty when no module is found, and an empty name equals no real target, so the answer
    // is then false.
    char name[262] = "";
    if (HMODULE module = host::GetModuleHandle(target.c_str())) host::GetModuleFileName(module, name, 261);
    return host::lstrcmpi(name, target.c_str()) == 0;
}

TEST_F(ModulesTest, ProgramInstanceNamesTheExecutable) {
    char name[262];
    const int length = host::GetModuleFileName(nullptr, name, sizeof name);
    EXPECT_EQ(std::string(name), ExecutablePath());
    EXPECT_EQ(length, static_cast<int>(ExecutablePath().size()));
    EXPECT_EQ(host::GetModuleFileName(nullptr, name, 5), 4);  // cut and terminated
    EXPECT_EQ(std::string(name), ExecutablePath().substr(0, 4));
}

TEST_F(ModulesTest, RunningProgramAndMappedLibraryAreInUse) {
    const std::string exe = ExecutablePath(), libc = LibcPath();
    ASSERT_FALSE(libc.empty());
    ASSERT_EQ(symlink(exe.substr(0, exe.rfind('/')).c_str(), "link"), 0);
    // The link stands for the executable's folder, so an executable "/b/t" is asked for as
    // "link/t" below the scratch folder.
    const std::string viaLink = DosForm(dir_ + "/link" + exe.substr(exe.rfind('/')), false);
    const std::string targets[] = {
        DosForm(exe, false),
        DosForm(exe, true),  // letters without regard to case
        "C:" + DosForm(exe, false),
        viaLink,  // the query is resolved, the maps name real paths
        DosForm(libc, false),
    };
    for (const std::string& target : targets) EXPECT_TRUE(InUse(target)) << target;
}

TEST_F(ModulesTest, OtherFilesAreNotInUse) {
    test::WriteFile(Path("prog"), "not loaded");
    // A file that exists but is not mapped, a missing one, and a name that merely begins with the
    // executable's path.
    const std::string targets[] = {DosForm(dir_ + "/prog", false), DosForm(dir_ + "/missing", false),
                                   DosForm(ExecutablePath() + ".bak", false)};
    for (const std::string& target : targets) {
        EXPECT_EQ(host::GetModuleHandle(target.c_str()), nullptr) << target;
        EXPECT_FALSE(InUse(target)) << target;
    }
}

// The name without a folder is cut from the library's real path, so the test holds wherever the
// library is installed.
TEST_F(ModulesTest, BareNameFindsAModuleByItsFileName) {
    const std::string libc = LibcPath();
    const std::string file = libc.substr(libc.rfind('/') + 1);
    HMODULE module = host::GetModuleHandle(file.c_str());
    ASSERT_NE(module, nullptr);
    char name[262];
    host::GetModuleFileName(module, name, sizeof name);
    char real[4096], want[4096];
    ASSERT_NE(realpath(name, real), nullptr) << name;  // the same file, perhaps under /usr
    ASSERT_NE(realpath(libc.c_str(), want), nullptr);
    EXPECT_STREQ(real, want);
    EXPECT_EQ(host::GetModuleHandle("no-such-library.so"), nullptr);
}

TEST_F(ModulesTest, LoadLibraryAndGetProcAddress) {
    HINSTANCE libm = host::LoadLibrary("libm.so.6");
    ASSERT_NE(libm, nullptr);
    // Through a generic function pointer, as the platform hands entries out.
    auto cosine = reinterpret_cast<double (*)(double)>(
        reinterpret_cast<void (*)()>(host::GetProcAddress(libm, "cos")));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    // A name the library does not export gives null, which lets a caller test for an entry before
    // using it.
    EXPECT_EQ(host::GetProcAddress(libm, "Ctl3dRegister"), nullptr);
    char name[262];
    // The handle from LoadLibrary also serves as a module handle for the name query.
    EXPECT_GT(host::GetModuleFileName(libm, name, sizeof name), 0);
    EXPECT_EQ(host::LoadLibrary("CTL3DV2.DLL"), nullptr);
    EXPECT_EQ(host::LoadLibrary("CTL3D.DLL"), nullptr);
}

}  // namespace
