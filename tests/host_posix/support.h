// What the Linux host's tests share: a scratch folder that is the current
// folder for one test, the one way to call a DOS service, and the file
// helpers of the test support (ReadAll, WriteFile, Exists).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../host_shared/dos_call.h"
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

using dos_call::Dos;  // the one way to call a DOS service (../host_shared/dos_call.h)
host::WORD CreateFile(const std::string& path);  // 3Ch; fails the test on an error

}  // namespace test
