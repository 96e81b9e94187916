// The overwrite policy and the in-use test: which prompts come, in what
// form, and what each answer does to the file and the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

using Prompts = RunFixture;

std::string TwoMembers() {
    return BuildZip({Member{"exists.txt", "from the archive"}, Member{"new.txt", "new"}});
}

TEST_F(Prompts, ExistingFileIsAskedAboutAndTheAnswerObeyed) {
    struct Case {
        int answer;
        uint16_t result;
        const char* content;
        bool newWritten;
    } cases[] = {
        {IDYES, kRunComplete, "from the archive", true},
        {IDNO, kRunComplete, "kept", true},
        {IDCANCEL, kRunCancelled, "kept", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.answer);
        host::seam::Reset();
        doubles::Reset();
        std::filesystem::remove_all(Out());
        std::filesystem::create_directories(Out());
        { std::ofstream(Out() / "exists.txt") << "kept"; }
        host::seam::PushMessageBoxAnswer(c.answer);
        EXPECT_EQ(Run(TwoMembers()), c.result);
        ASSERT_EQ(host::seam::MessageBoxes().size(), 1u);
        const host::seam::MessageBoxRecord& box = host::seam::MessageBoxes()[0];
        EXPECT_EQ(box.text, "Datei " + OutDos("exists.txt") + " ist bereits vorhanden. Überschreiben ?");
        EXPECT_EQ(box.caption, "Kelvor Self-Extractor");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_YESNOCANCEL));
        EXPECT_EQ(box.owner, DialogHandle);
        EXPECT_EQ(test::ReadAll(Out() / "exists.txt"), c.content);
        EXPECT_EQ(std::filesystem::exists(Out() / "new.txt"), c.newWritten);
        EXPECT_TRUE(FatalTexts().empty());
    }
}

TEST_F(Prompts, OverwriteFlagOverwritesWithoutAsking) {
    std::filesystem::create_directories(Out());
    { std::ofstream(Out() / "exists.txt") << "old"; }
    OverwriteFlag = 2;
    EXPECT_EQ(Run(TwoMembers()), kRunComplete);
    EXPECT_TRUE(host::seam::MessageBoxes().empty());
    EXPECT_EQ(test::ReadAll(Out() / "exists.txt"), "from the archive");
}

// A member whose target is the running program: reported, and skipped on OK;
// Cancel ends the run. The program's own file is never touched.
TEST_F(Prompts, TargetThatIsARunningProgramIsSkipped) {
    const std::filesystem::path program = std::filesystem::read_symlink(
        "/proc/self/exe");  // this test program
    out_ = program.parent_path();
    const std::string before = test::ReadAll(program);
    const std::string marker = "kv_in_use_after.txt";
    struct Case {
        int answer;
        uint16_t result;
        bool after;
    } cases[] = {{IDOK, kRunComplete, true}, {IDCANCEL, kRunCancelled, false}};
    for (const Case& c : cases) {
        host::seam::Reset();
        std::filesystem::remove(out_ / marker);
        host::seam::PushMessageBoxAnswer(c.answer);
        OverwriteFlag = 2;  // the in-use test comes before and regardless of it
        EXPECT_EQ(Run(BuildZip({Member{program.filename().string(), "not a program"}, Member{marker, "m"}})),
                  c.result);
        ASSERT_EQ(host::seam::MessageBoxes().size(), 1u);
        std::string path = out_.string() + "\\" + program.filename().string();
        for (char& ch : path)
            if (ch == '/') ch = '\\';
        EXPECT_EQ(host::seam::MessageBoxes()[0].text,
                  "Datei " + path + " wird vom System verwendet. Datei wird übersprungen ...");
        EXPECT_EQ(host::seam::MessageBoxes()[0].style, static_cast<UINT>(MB_OKCANCEL));
        EXPECT_EQ(std::filesystem::exists(out_ / marker), c.after);
        std::filesystem::remove(out_ / marker);
    }
    EXPECT_TRUE(test::ReadAll(program) == before);
}

// The in-use prompt comes before any folder of the target is looked at or
// made: cancelled there, the run has made no directory call at all.
TEST_F(Prompts, InUsePromptComesBeforeAnyFolder) {
    const std::filesystem::path program = std::filesystem::read_symlink(
        "/proc/self/exe");                       // this test program
    out_ = program.parent_path().parent_path();  // the member's name has a folder
    const std::string member = program.parent_path().filename().string() + "/" + program.filename().string();
    host::seam::PushMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(Run(BuildZip({Member{member, "not a program"}})), kRunCancelled);
    ASSERT_EQ(host::seam::MessageBoxes().size(), 1u);
    EXPECT_EQ(host::seam::MessageBoxes()[0].style, static_cast<UINT>(MB_OKCANCEL));
    for (WORD service : {0x714E, 0x7139, 0x4E00, 0x3900})
        EXPECT_EQ(host::seam::DosCallCount(service), 0) << std::hex << service;
}

}  // namespace
