// A scratch folder per test, reached by a relative path so that the same
// test runs on Linux and under Wine; the current folder and every seam are
// restored afterwards.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch.h"

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The scratch folder's relative path joined with `name` (a DOS path).
    std::string At(const std::string& name) const;
    std::filesystem::path Native(const std::string& name) const;
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;

    test::ScratchFolder scratch_;
    std::string folder_;  // scratch_, relative, with backslashes
    std::filesystem::path home_;
};
