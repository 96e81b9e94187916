// Shared set-up of the start-up tests: every global of the driver back to
// its zero state, the seams reset, a scratch file path, and a runner that
// arms the recovery point the way the driver does.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sfx_file.h"

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the file, opens it as ArchiveHandle and loads its record.
    void Install(const SfxFile& file, uint16_t flags = 0);
    // Runs `step` under the recovery point; the unwind code, or 0.
    static int Guarded(const std::function<void()>& step);
    // The texts of the message boxes shown since SetUp.
    static std::vector<std::string> BoxTexts();

    std::string path_;
};

extern const char kStubDamagedText[];
