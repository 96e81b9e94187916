// The program driver's start-up order, run against this test program's own
// executable file (which is what GetModuleFileName names), with the record's
// values set in-process as a builder would have written them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doubles.h"
#include "common/driver_calls.h"
#include "common/exit_codes.h"
#include "common/globals.h"
#include "host/host.h"
#include "host/posix/windows/cursor_record.h"
#include "host/seams.h"
#include "platform/file.h"
#include "startup/driver.h"
#include "startup/stub.h"
#include "startup_fixture.h"
#include "support/zip_writer.h"

using namespace host;

namespace {

std::vector<uint8_t> OwnImage() {
    char path[kPathBufferSize] = {};
    GetModuleFileName(nullptr, path, kPathBufferSize - 1);
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t SignatureCount(const std::vector<uint8_t>& image, size_t* first) {
    uint8_t signature[kSignatureSize];
    for (int i = 0; i < kSignatureSize; ++i) signature[i] = StubRecord.Signature[i];
    size_t count = 0;
    auto at = image.begin();
    while ((at = std::search(at, image.end(), signature, signature + kSignatureSize)) != image.end()) {
        if (count++ == 0) *first = static_cast<size_t>(at - image.begin());
        ++at;
    }
    return count;
}

class Driver : public StartupTest {
protected:
    // The whole executable as the checked prefix, with the CRC a builder
    // would store for it; no settings, no probe.
    void RecordForOwnImage() {
        std::vector<uint8_t> image = OwnImage();
        size_t first = 0;
        ASSERT_EQ(1u, SignatureCount(image, &first));
        std::memset(image.data() + first + 8, 0, 4);
        StubRecord.ArchiveOffset = static_cast<uint32_t>(image.size());
        StubRecord.StubCrc = test::Crc32Of(image.data(), image.size());
        StubRecord.SettingsOffset = 0;
        StubRecord.EndRecordOffset = 0;
    }
    // Stops the start-up at the long-name question, before the dialog.
    void StopAtLongNameQuestion(uint16_t flags) {
        StubRecord.Flags = flags | FlagWarnNoLongNames;
        host::seam::SetLongNames(false);
    }
    uint16_t Run(const char* tail) {
        std::strcpy(tail_, tail);
        return ProgramDriver(nullptr, tail_);
    }
    char tail_[128];
};

TEST_F(Driver, SignatureOccursOnceInTheImage) {
    size_t first = 0;
    EXPECT_EQ(1u, SignatureCount(OwnImage(), &first));
}

TEST_F(Driver, FatalMessageIsOwnedByTheDialogOnceItExists) {
    static int window;
    DialogHandle = reinterpret_cast<HWND>(&window);
    host::seam::PushMessageBoxAnswer(IDOK);
    EXPECT_EQ(2, Guarded([] { FatalMessage("Lesefehler"); }));
    ASSERT_EQ(1u, host::seam::MessageBoxes().size());
    EXPECT_EQ(DialogHandle, host::seam::MessageBoxes()[0].owner);
    EXPECT_EQ("Lesefehler", host::seam::MessageBoxes()[0].text);
    EXPECT_EQ(MB_ICONERROR, host::seam::MessageBoxes()[0].style);
    DialogHandle = nullptr;
}

TEST_F(Driver, StandardCursorIsTheSystemPointer) {
    SetStandardCursor(IDC_WAIT);
    EXPECT_EQ(IDC_WAIT, host::posix::CurrentCursorId());
    SetStandardCursor(IDC_ARROW);
    EXPECT_EQ(IDC_ARROW, host::posix::CurrentCursorId());
}

// Exit code 0 for the person who saw the message; an automatic caller learns
// that the file is damaged.
TEST_F(Driver, DamagedStubReportsWithoutOwnerAndEndsAtOnce) {
    struct Case {
        const char* tail;
        uint16_t code;
    } cases[] = {{"", 0}, {"/auto", kExitDamaged}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        RecordForOwnImage();
        StubRecord.StubCrc ^= 0x00010000;
        StopAtLongNameQuestion(0);
        host::seam::PushMessageBoxAnswer(IDOK);
        EXPECT_EQ(c.code, Run(c.tail));
        ASSERT_EQ(1u, host::seam::MessageBoxes().size());
        const host::seam::MessageBoxRecord& box = host::seam::MessageBoxes()[0];
        EXPECT_EQ(kStubDamagedText, box.text);
        EXPECT_EQ(nullptr, box.owner);
        EXPECT_EQ("Kelvor Self-Extractor", box.caption);
        EXPECT_EQ(MB_ICONERROR, box.style);
        // Nothing after the self-check ran.
        EXPECT_TRUE(doubles::Calls().events.empty());
        TearDown();  // what the unwind left behind, and a fresh start for the next case
        SetUp();
    }
}

// The dialog leaves its verdict in AutoExitCode; only automatic mode ends with it.
TEST_F(Driver, ExitCodeOfTheRunOnlyInAutomaticMode) {
    struct Case {
        const char* tail;
        uint16_t verdict, code;
    } cases[] = {{"", kExitDamaged, 0},
                 {"-auto", kExitMembersSkipped, kExitMembersSkipped},
                 {"-auto", kExitAllExtracted, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        AutoFlag = 0;
        RecordForOwnImage();
        StubRecord.Flags = 0;
        doubles::DialogVerdict = c.verdict;
        EXPECT_EQ(c.code, Run(c.tail));
    }
    doubles::DialogVerdict = kExitAllExtracted;
}

TEST_F(Driver, SoundOwnImagePassesTheSelfCheck) {
    RecordForOwnImage();
    StopAtLongNameQuestion(0);
    host::seam::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(0, Run(""));
    EXPECT_EQ(std::vector<std::string>{doubles::kLongNameQuestion}, BoxTexts());
    EXPECT_EQ((std::vector<std::string>{"catalogue", "meter"}), doubles::Calls().events);
}

TEST_F(Driver, StoredCrcZeroSkipsTheSelfCheck) {
    StubRecord.StubCrc = 0;
    StubRecord.ArchiveOffset = 40;  // would never pass a check
    StubRecord.SettingsOffset = 0;
    StubRecord.EndRecordOffset = 0;
    StopAtLongNameQuestion(0);
    host::seam::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(0, Run(""));
    EXPECT_EQ(std::vector<std::string>{doubles::kLongNameQuestion}, BoxTexts());
    EXPECT_EQ(1, doubles::Calls().meterRegistrations);
}

TEST_F(Driver, StartupMessageComesBeforeTheLongNameQuestionInAutoMode) {
    RecordForOwnImage();
    StopAtLongNameQuestion(FlagOverwrite | 0xFF80);  // with bits no stub gives a meaning
    StartupMessage = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, kStartupMessageSize));
    std::strcpy(StartupMessage, "Bitte zuerst lesen");
    host::seam::PushMessageBoxAnswer(IDOK);
    host::seam::PushMessageBoxAnswer(IDNO);

    EXPECT_EQ(kExitRunFailed, Run("/AUTO C:\\Ziel"));  // nothing was extracted

    const std::vector<host::seam::MessageBoxRecord>& boxes = host::seam::MessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("Bitte zuerst lesen", boxes[0].text);
    EXPECT_EQ(MB_OK, boxes[0].style);
    EXPECT_EQ(nullptr, boxes[0].owner);
    EXPECT_EQ(doubles::kLongNameQuestion, boxes[1].text);
    EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, boxes[1].style);
    EXPECT_EQ(nullptr, boxes[1].owner);
    EXPECT_EQ("Kelvor Self-Extractor", boxes[1].caption);
    EXPECT_EQ(nullptr, StartupMessage);  // shown once and released

    EXPECT_EQ(1, AutoFlag);
    EXPECT_STREQ("C:\\Ziel", TargetFolder);
    EXPECT_EQ(FlagOverwrite, doubles::Calls().overwriteFlag);
    EXPECT_EQ(0, doubles::Calls().dialogsShown);
    // No end steps after No: the own file is still open.
    EXPECT_NE(0, ArchiveHandle);
}

TEST_F(Driver, DialogRunsAndTheEndStepsReleaseEverything) {
    RecordForOwnImage();
    StubRecord.Flags = 0;
    EXPECT_EQ(0, Run(""));
    EXPECT_TRUE(host::seam::MessageBoxes().empty());
    EXPECT_EQ((std::vector<std::string>{"catalogue", "meter", "dialog"}), doubles::Calls().events);
    EXPECT_EQ(0, ArchiveHandle);
    EXPECT_EQ(nullptr, WindowBuffer);
    EXPECT_EQ(nullptr, InputBuffer);
    EXPECT_EQ(nullptr, OutputBuffer);
    EXPECT_EQ(nullptr, MessageBuffer);
}

TEST_F(Driver, LongNameQuestionOnlyWithoutLongNamesAndWithItsFlag) {
    struct Case {
        bool longNames;
        uint16_t flags;
    } cases[] = {{true, FlagWarnNoLongNames}, {false, 0}};
    for (const Case& c : cases) {
        SetUp();
        RecordForOwnImage();
        StubRecord.Flags = c.flags;
        host::seam::SetLongNames(c.longNames);
        // No question: the start-up goes on to the dialog; a template block
        // that cannot be had ends it quietly with the end steps.
        host::seam::FailAllocation(6);  // message buffer, prefix, three work buffers, template
        EXPECT_EQ(0, Run(""));
        EXPECT_TRUE(host::seam::MessageBoxes().empty());
        EXPECT_EQ((std::vector<std::string>{"catalogue", "meter"}), doubles::Calls().events);
        EXPECT_EQ(0, ArchiveHandle);  // end steps ran
        EXPECT_EQ(nullptr, WindowBuffer);
        EXPECT_EQ(nullptr, MessageBuffer);
        TearDown();
    }
}

TEST_F(Driver, StartupFailuresShowTheDamagedStubText) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"own file cannot be opened", [] { host::seam::FailDosCall(0x716C, 1, host::kDosAccessDenied); }},
        {"window buffer missing", [] { host::seam::FailAllocation(2); }},
        {"output buffer missing", [] { host::seam::FailAllocation(4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        StubRecord.StubCrc = 0;
        StopAtLongNameQuestion(0);
        c.arrange();
        host::seam::PushMessageBoxAnswer(IDOK);
        EXPECT_EQ(0, Run(""));
        EXPECT_EQ(std::vector<std::string>{kStubDamagedText}, BoxTexts());
        EXPECT_EQ(0, doubles::Calls().meterRegistrations);
        TearDown();
    }
}

TEST_F(Driver, MessageBufferFallsBackWhenItCannotBeAllocated) {
    StubRecord.StubCrc = 0;
    StopAtLongNameQuestion(0);
    host::seam::FailAllocation(1);
    host::seam::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(0, Run(""));
    EXPECT_TRUE(doubles::Calls().messageBufferUsable);
    MessageBuffer = nullptr;  // the static stand-in block is not the fixture's to free
}

}  // namespace
