// What a target folder that someone else prepared can do to a run: links
// planted where the member's folders or its file go, and names that hold the
// characters * ? [ ], which the Linux file system takes as ordinary ones.
// A member is written into the target folder or not at all, never through a
// link, and the existence tests answer for the member's own name only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/globals.h"
#include "doubles.h"
#include "extract/walker.h"
#include "host/host.h"
#include "host/seams.h"
#include "run_fixture.h"
#include "support/zip_writer.h"

using test::BuildZip;
using test::Member;

namespace {

namespace fs = std::filesystem;

class Planted : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        outside_ = scratch_ / "outside";
        fs::create_directories(outside_);
        fs::create_directories(Out());
        std::ofstream(outside_ / "victim.txt") << "keep";
    }
    fs::path outside_;  // where a planted link points: nothing may change there
};

// A link where a folder of the member's path goes behaves as a file there:
// the member cannot be made, the run ends with the message for that, and
// nothing is written where the link points. No question is asked about the
// file that stands behind the link. A plain file in the same place shows the
// same outcome.
TEST_F(Planted, LinkInPlaceOfAFolderEndsTheRunLikeAFile) {
    struct Case {
        const char* member;
        uint8_t overwriteFlag;  // 2: not even the overwrite question stands in the way
        const char* message;
    } cases[] = {
        {"a/victim.txt", 2, "Ausgabe-Datei kann nicht erstellt werden: "},
        {"a/victim.txt", 0, "Ausgabe-Datei kann nicht erstellt werden: "},
        {"a/new/deep.txt", 0, "Konnte "},
    };
    for (bool link : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.member << (link ? " under a link" : " under a file")
                                            << " flag " << int{c.overwriteFlag});
            host::seam::Reset();
            doubles::Reset();
            fs::remove_all(Out());
            fs::create_directories(Out());
            if (link)
                fs::create_directory_symlink(outside_, Out() / "a");
            else
                std::ofstream(Out() / "a") << "a file";
            OverwriteFlag = c.overwriteFlag;
            EXPECT_EQ(Run(BuildZip({Member{c.member, "from the archive"}, Member{"after.txt", "x"}})),
                      kRunFailed);
            EXPECT_TRUE(host::seam::MessageBoxes().empty());
            ASSERT_EQ(FatalTexts().size(), 1u);
            EXPECT_EQ(FatalTexts()[0].rfind(c.message, 0), 0u) << FatalTexts()[0];
            EXPECT_FALSE(fs::exists(Out() / "after.txt"));  // the run ended there
            EXPECT_EQ(test::ReadAll(outside_ / "victim.txt"), "keep");
            EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
        }
    }
}

// A link where the member's file goes is an existing file to the overwrite
// policy: the question comes; Yes puts a new file in the link's place, No
// leaves the link; what it points to is never written, also when it points
// nowhere yet.
TEST_F(Planted, LinkInPlaceOfTheFileIsAskedAboutAndReplaced) {
    struct Case {
        int answer;  // 0: the overwrite flag is set, no question
        const char* pointsTo;
        bool replaced;
    } cases[] = {
        {host::IDYES, "victim.txt", true},
        {host::IDNO, "victim.txt", false},
        {0, "victim.txt", true},
        {host::IDYES, "not-yet.txt", true},
        {0, ".", true},  // a link to a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer << " link to " << c.pointsTo);
        host::seam::Reset();
        doubles::Reset();
        fs::remove_all(Out());
        fs::create_directories(Out());
        std::ofstream(outside_ / "victim.txt") << "keep";
        fs::create_symlink(outside_ / c.pointsTo, Out() / "x.txt");
        if (c.answer) host::seam::PushMessageBoxAnswer(c.answer);
        OverwriteFlag = c.answer ? 0 : 2;
        EXPECT_EQ(Run(BuildZip({Member{"x.txt", "from the archive"}})), kRunComplete);
        EXPECT_EQ(host::seam::MessageBoxes().size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(host::seam::MessageBoxes()[0].text,
                      "Datei " + OutDos("x.txt") + " ist bereits vorhanden. Überschreiben ?");
        }
        EXPECT_EQ(fs::is_symlink(Out() / "x.txt"), !c.replaced);
        if (c.replaced) {
            EXPECT_EQ(test::ReadAll(Out() / "x.txt"), "from the archive");
        }
        EXPECT_EQ(test::ReadAll(outside_ / "victim.txt"), "keep");
        EXPECT_FALSE(fs::exists(outside_ / "not-yet.txt"));
        EXPECT_FALSE(fs::exists(outside_ / "x.txt"));
        EXPECT_TRUE(FatalTexts().empty());
    }
}

// The program's own file reached through a link in the target is still a
// file in use: reported and skipped, before the link could be replaced.
TEST_F(Planted, OwnFileThroughALinkIsInUse) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    fs::create_symlink(self, Out() / "prog");
    host::seam::PushMessageBoxAnswer(host::IDOK);
    EXPECT_EQ(Run(BuildZip({Member{"prog", "not a program"}})), kRunComplete);
    ASSERT_EQ(host::seam::MessageBoxes().size(), 1u);
    EXPECT_EQ(host::seam::MessageBoxes()[0].text,
              "Datei " + OutDos("prog") + " wird vom System verwendet. Datei wird übersprungen ...");
    EXPECT_TRUE(fs::is_symlink(Out() / "prog"));
}

// * ? [ ] are ordinary characters of a Linux name: an existing file is asked
// about under its own name only, and an unrelated name that a pattern would
// match neither raises the question nor keeps a folder from being made.
TEST_F(Planted, PatternCharactersAreOrdinary) {
    std::ofstream(Out() / "ab.txt") << "unrelated";
    std::ofstream(Out() / "xy") << "unrelated";
    std::ofstream(Out() / "Foto [1]*.txt") << "old";
    std::ofstream(Out() / "Foto 1 copy.txt") << "unrelated";
    host::seam::PushMessageBoxAnswer(host::IDNO);
    EXPECT_EQ(Run(BuildZip({Member{"a?.txt", "new"}, Member{"x*/in.txt", "in"},
                            Member{"Foto [1]*.txt", "new"}, Member{"[ab].txt", "new"}})),
              kRunComplete);
    ASSERT_EQ(host::seam::MessageBoxes().size(), 1u);  // only about the file of that very name
    EXPECT_EQ(host::seam::MessageBoxes()[0].text,
              "Datei " + OutDos("Foto [1]*.txt") + " ist bereits vorhanden. Überschreiben ?");
    EXPECT_EQ(FilesExtracted, 3);
    EXPECT_EQ(test::ReadAll(Out() / "a?.txt"), "new");
    EXPECT_EQ(test::ReadAll(Out() / "x*" / "in.txt"), "in");
    EXPECT_EQ(test::ReadAll(Out() / "Foto [1]*.txt"), "old");  // No kept it
    EXPECT_EQ(test::ReadAll(Out() / "[ab].txt"), "new");
    EXPECT_EQ(test::ReadAll(Out() / "ab.txt"), "unrelated");
    EXPECT_TRUE(FatalTexts().empty());
}

}  // namespace
