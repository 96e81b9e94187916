/*
 * Gives each test a fresh current folder and reset seams, and clears both away afterwards.
 */
#include "support.h"

#include <cstdlib>

namespace test {

void ScratchTest::SetUp() {
    scratch_.MakeTemporary("kelvor-host");
    scratch_.Enter();
    dir_ = scratch_.Path().string();
    unsetenv("KELVORSFX_DRIVE_C");
    unsetenv("KELVORSFX_DRIVE_D");
    Dos(0x0E00, nullptr, 0, 0, 2);  // back to C:, where a run starts
    // Last, so that the drive change above is neither logged nor counted in a test.
    host::seam::Reset();
}

void ScratchTest::TearDown() {
    host::seam::Reset();
    scratch_.Remove();
}

host::WORD CreateFile(const std::string& path) {
    const host::DosRegisters r = Dos(0x3C00, path.c_str());
    EXPECT_FALSE(r.carry) << path << ": DOS error " << r.ax;
    return r.carry ? 0 : r.ax;
}

}  // namespace test
