// Whole runs over archives that real zip tools made: every file, its bytes
// and its date must be what the standard unzip extracts from the same
// archive; directory entries make no folders of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "doubles.h"
#include "common/globals.h"
#include "extract/walker.h"
#include "host/host.h"
#include "host/seams.h"
#include "run_fixture.h"
#include "support/zip_writer.h"

using namespace host;

using test::BuildZip;
using test::Member;

namespace {

class RealArchive : public RunFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(RealArchive, ExtractsWhatUnzipExtracts) {
    const std::string archive = Fixture(GetParam());
    ASSERT_FALSE(archive.empty()) << "fixture missing";
    Listing expected = UnzipReference(archive);
    ASSERT_EQ(expected.size(), 7u);

    EXPECT_EQ(Run(archive), kRunComplete);
    EXPECT_TRUE(FatalTexts().empty()) << FatalTexts().front();
    Listing actual = ListFiles(Out());
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [name, facts] : expected) {
        auto found = actual.find(name);
        if (found == actual.end()) {
            ADD_FAILURE() << "missing " << name;
            continue;
        }
        EXPECT_EQ(found->second.bytes.size(), facts.bytes.size()) << name;
        EXPECT_TRUE(found->second.bytes == facts.bytes) << "content differs: " << name;
        EXPECT_EQ(found->second.mtime, facts.mtime) << "date differs: " << name;
    }
    EXPECT_EQ(FilesExtracted, 7);
    // The archive's empty folder is a directory entry only: nothing is made for it.
    EXPECT_FALSE(std::filesystem::exists(Out() / "emptydir"));
    EXPECT_EQ(OutputHandle, 0);
    EXPECT_EQ(RunBusy, 0);
    // One progress text per member, with the member's file name.
    const std::vector<std::string>& progress = doubles::Calls().progress;
    EXPECT_EQ(progress.size(), 7u);
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Dekomprimiere leaf.bin"), progress.end());
}

INSTANTIATE_TEST_SUITE_P(Makers, RealArchive,
                         ::testing::Values("zip-stored.zip", "zip-deflated.zip", "7z.zip", "7z-deflate64.zip",
                                           "python.zip", "bsdtar-filled.zip"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

using Runs = RunFixture;

TEST_F(Runs, ArchiveOfOnlyAnEndRecordWritesNothing) {
    EXPECT_EQ(RunFixtureArchive("only-end.zip"), kRunComplete);
    EXPECT_TRUE(FatalTexts().empty());
    EXPECT_FALSE(std::filesystem::exists(Out()));
    EXPECT_EQ(FilesExtracted, 0);
}

TEST_F(Runs, WaitPointerDuringTheRunArrowAfterIt) {
    EXPECT_EQ(RunFixtureArchive("zip-stored.zip"), kRunComplete);
    ASSERT_GE(doubles::Calls().cursors.size(), 2u);
    EXPECT_EQ(doubles::Calls().cursors.front(), IDC_WAIT);
    EXPECT_EQ(doubles::Calls().cursors.back(), IDC_ARROW);
}

TEST_F(Runs, SecondRunStartsAfreshFromTheArchiveOffset) {
    OverwriteFlag = 2;
    EXPECT_EQ(RunFixtureArchive("zip-deflated.zip"), kRunComplete);
    FilesExtracted = 0;
    std::filesystem::remove(Out() / "readme.txt");
    EXPECT_EQ(RunFixtureArchive("zip-deflated.zip"), kRunComplete);
    EXPECT_EQ(FilesExtracted, 7);
    EXPECT_TRUE(std::filesystem::exists(Out() / "readme.txt"));
}

TEST_F(Runs, CountsMembersPastSixteenBits) {
    // 65,537 empty members of one name, each extracted over the one before:
    // a 16-bit count would say 1.
    std::vector<Member> members(65537, Member{"x", ""});
    OverwriteFlag = 2;
    EXPECT_EQ(Run(BuildZip(members)), kRunComplete);
    EXPECT_EQ(FilesExtracted, 65537u);
}

// bsdtar streams deflated members: their local headers hold no sizes and no
// CRC, only the descriptors behind the data do, and the walk uses the local
// header. Such an archive cannot be extracted, but the run must end with a
// message, not crash or loop.
TEST_F(Runs, StreamedArchiveEndsWithAMessage) {
    EXPECT_EQ(RunFixtureArchive("bsdtar.zip"), kRunFailed);
    ASSERT_EQ(FatalTexts().size(), 1u);
    EXPECT_EQ(OutputHandle, 0);
}

}  // namespace
