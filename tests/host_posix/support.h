// What the Linux host's tests share: a scratch folder that is the current
// folder for one test, the DOS calls in one line each, and the file helpers
// of the test support (ReadAll, WriteFile, Exists).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "host/seams.h"
#include "support/scratch.h"

namespace test {

// A fresh folder, made current; the seams reset; drive C: mapped to "/".
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    ScratchFolder scratch_;
    std::string dir_;  // scratch_, absolute
};

// One DOS call with the usual registers; the registers after it.
host::DosRegisters Dos(host::WORD ax, const void* dsdx = nullptr, host::WORD bx = 0, host::WORD cx = 0,
                       host::WORD dx = 0);
host::WORD CreateFile(const std::string& path);  // 3Ch; fails the test on an error

}  // namespace test
