#include "support.h"

#include <cstdlib>

namespace test {

void ScratchTest::SetUp() {
    scratch_.MakeTemporary("kelvor-host");
    scratch_.Enter();
    dir_ = scratch_.Path().string();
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
    scratch_.Remove();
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

}  // namespace test
