// One extraction run per test over a self-extracting file made in a scratch
// folder: a prefix standing in for the stub, then the archive, with the stub
// record set as a builder would set it and the own file opened as the driver
// opens it. Every seam and double starts cleared.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "support/scratch.h"

struct FileFacts {
    std::string bytes;
    std::time_t mtime;
    bool operator==(const FileFacts& o) const { return bytes == o.bytes && mtime == o.mtime; }
};
using Listing = std::map<std::string, FileFacts>;  // relative path -> facts, files only

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the self-extracting file from `archive` and runs RunExtraction
    // with TargetFolder = Out(). TotalSize is `totalSize`, or the sum of the
    // members' sizes when it is kSumOfMembers.
    static constexpr uint32_t kSumOfMembers = 0xFFFFFFFFu;
    uint16_t Run(const std::string& archive, uint32_t totalSize = kSumOfMembers);
    uint16_t RunFixtureArchive(const std::string& fixture) { return Run(Fixture(fixture)); }

    static std::string Fixture(const std::string& name);  // bytes of fixtures/<name>
    static std::string FixturePath(const std::string& name);
    // What the standard unzip extracts from `archive` (files only).
    Listing UnzipReference(const std::string& archive);
    static Listing ListFiles(const std::filesystem::path& root);

    std::filesystem::path Out() const { return out_; }
    std::string OutDos(const std::string& name = "") const;  // the DOS form of a path under Out()
    test::ScratchFolder folder_;                             // kept when the test failed
    std::filesystem::path scratch_;                          // folder_'s path
    std::filesystem::path out_;  // the target folder: scratch_/out unless a test moves it
    std::string sfxPath_;
    uint32_t prefixSize_ = 777;  // bytes in front of the archive, as the stub would be
};

// The fatal messages of the run so far (UTF-8).
const std::vector<std::string>& FatalTexts();
