/*
 * Puts the driver's globals and the host seams into a known state around each start-up test, and
 * lets a test open a built file and catch an unwind. SetUp loads a record whose offsets, CRC and
 * flags are zero; Install then writes a real file, fills the record from it and leaves the file
 * open in ArchiveHandle. TearDown zeroes the handle and pointers it frees itself, so a test may
 * call the pair by hand for each pass of a loop.
 */
#include "startup_fixture.h"

#include <cstdio>
#include <cstring>

#include "doubles.h"
#include "common/crc32.h"
#include "common/globals.h"
#include "host/host.h"
#include "host/seams.h"
#include "platform/file.h"
#include "startup/driver.h"
#include "support/scratch.h"

using namespace host;

const char kStubDamagedText[] =
    "Kelvor Self-Extractor-Dateikopf ung\xC3\xBCltig. M\xC3\xB6gliche Ursache: Fehlerhafter "
    "Datentr\xC3\xA4ger oder "
    "Datei\xC3\xBC"
    "bertragungsfehler.";

void StartupTest::SetUp() {
    host::seam::Reset();
    BuildCrcTable();
    doubles::ResetCalls();
    std::memset(OwnPath, 0, sizeof OwnPath);
    std::memset(TargetFolder, 0, sizeof TargetFolder);
    std::memset(CommandText, 0, sizeof CommandText);
    std::memset(BannerText, 0, sizeof BannerText);
    StartupMessage = nullptr;
    AutoFlag = 0;
    OverwriteFlag = 0;
    Skip3dControls = 0;
    Ctl3dLibrary = nullptr;
    Ctl3dUnregisterEntry = nullptr;
    Ctl3dRegistered = 0;
    DialogHandle = nullptr;
    ArchiveHandle = 0;
    OutputHandle = 0;
    LoadRecord(SfxFile());
    path_ = "kv_startup_" + test::TestFolderName() + ".exe";
}

void StartupTest::TearDown() {
    if (ArchiveHandle > 0) FileClose(ArchiveHandle);
    ArchiveHandle = 0;
    if (StartupMessage != nullptr) LocalFree(StartupMessage);
    StartupMessage = nullptr;
    ReleaseStub();
    // A start-up that ended early (as after an unwind) skips the end steps and
    // leaves the message buffer to the end of the process; here it is freed.
    if (MessageBuffer != nullptr) {
        // MessageBuffer is the locked address, while GlobalUnlock and GlobalFree take the block's
        // handle, so the handle is looked up first.
        HGLOBAL block = GlobalHandle(MessageBuffer);
        GlobalUnlock(block);
        GlobalFree(block);
        MessageBuffer = nullptr;
    }
    host::seam::Reset();
    std::remove(path_.c_str());
}

void StartupTest::Install(const SfxFile& file, uint16_t flags) {
    test::WriteFile(path_, std::string(file.bytes.begin(), file.bytes.end()));
    LoadRecord(file, flags);
    ArchiveHandle = FileOpen(path_.c_str(), OpenReadOnly | OpenBinary);
    ASSERT_GT(ArchiveHandle, 0);
    host::seam::Reset();  // what a test counts starts after the open
}

int StartupTest::Guarded(const std::function<void()>& step) {
    // Arming the point yields 0 and lets the step run; an unwind out of the step comes back here
    // with its nonzero code, so the step is not run again.
    int code = Catch(RecoveryPoint);
    if (code != 0) return code;
    step();
    return 0;
}

std::vector<std::string> StartupTest::BoxTexts() {
    std::vector<std::string> texts;
    for (const host::seam::MessageBoxRecord& box : host::seam::MessageBoxes()) texts.push_back(box.text);
    return texts;
}
