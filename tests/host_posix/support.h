// What the Linux host's tests share: a scratch folder that is the current
// folder for one test, and file helpers.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../host_shared/dos_call.h"
#include "host/host.h"
#include "host/seams.h"

namespace test {

// A fresh folder, made current; the seams reset; drive C: mapped to "/".
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
    std::string previous_;
};

using dos_call::Dos;  // the one way to call a DOS service (../host_shared/dos_call.h)
host::WORD CreateFile(const std::string& path);  // 3Ch; fails the test on an error
std::string ReadAll(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);

}  // namespace test
