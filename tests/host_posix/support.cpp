#include "support.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test {

void ScratchTest::SetUp() {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    previous_ = buffer;
    char pattern[] = "/tmp/kelvor-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    unsetenv("KELVORSFX_DRIVE_C");
    unsetenv("KELVORSFX_DRIVE_D");
    host::DosRegisters select;  // back to C:, where a run starts
    select.ax = 0x0E00;
    select.dx = 2;
    host::DOS3Call(&select);
    host::seam::Reset();
}

void ScratchTest::TearDown() {
    host::seam::Reset();
    host::SetTargetFolder("");  // no test's folder is the next one's
    if (!previous_.empty()) {
        EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
    if (!dir_.empty()) {
        nftw(
            dir_.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }
}

host::DosRegisters Dos(host::WORD ax, const void* dsdx, host::WORD bx, host::WORD cx, host::WORD dx) {
    host::DosRegisters r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.ds_dx = const_cast<void*>(dsdx);
    host::DOS3Call(&r);
    return r;
}

host::WORD CreateFile(const std::string& path) {
    const host::DosRegisters r = Dos(0x3C00, path.c_str());
    EXPECT_FALSE(r.carry) << path << ": DOS error " << r.ax;
    return r.carry ? 0 : r.ax;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

}  // namespace test
