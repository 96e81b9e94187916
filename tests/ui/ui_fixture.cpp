// The shared fixture of the user-interface tests.
#include "ui_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/globals.h"
#include "host/host.h"
#include "host/posix/windows/gdi_record.h"
#include "host/posix/windows/user_test.h"
#include "startup/stub.h"
#include "ui/dialog.h"
#include "ui/meter.h"

using namespace host;

namespace {

// Gives each user-interface test a fresh start and short helpers for driving the main dialog.
// SetUp resets the seams and the program's globals, builds a scratch drive and loads the dialog
// template; a test then opens the dialog, presses controls and reads their state from snapshots,
// and TearDown undoes the environment. The flag below outlives single tests, since the window
// class and the redirected stdin belong to the whole process.
bool meterRegistered;

}  // namespace

void DispatchPending() {
    MSG m;
    // The null window takes messages for any window of this thread; the loop returns once the
    // queue is empty instead of waiting.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

void UiTest::SetUp() {
    host::seam::Reset();
    host::posix::SetConsoleStreams(nullptr, nullptr);
    if (!meterRegistered) {
        // Message boxes without a scripted answer read standard input: at its
        // end they take their default button, so no test waits on a terminal.
        ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
        // A failed assertion above leaves SetUp with the flag still false, so the next test tries
        // both steps again.
        RegisterMeterClass(nullptr);
        meterRegistered = true;
    }
    scratch_.MakeTemporary("kelvor-ui");
    root_ = scratch_.Path().string();
    ASSERT_EQ(mkdir((root_ + "/c").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root_ + "/win").c_str(), 0700), 0);
    setenv("KELVORSFX_DRIVE_C", (root_ + "/c").c_str(), 1);
    setenv("KELVORSFX_WINDIR", (root_ + "/win").c_str(), 1);

    std::strcpy(OwnPath, "C:\\SFX\\ARCHIVE.EXE");
    TargetFolder[0] = '\0';
    CommandText[0] = '\0';
    std::strcpy(BannerText, "Willkommen");
    AutoFlag = 0;
    OverwriteFlag = 0;
    DialogHandle = nullptr;
    StubRecord.TotalSize = 300000;
    BytesWritten = LastMeterUpdate = FilesExtracted = 0;
    RunBusy = 0;
    std::strcpy(AnsiName, "daten\\liesmich.txt");
    MeterShown = MeterTimer = 0;
    RunBody = nullptr;
    RunCalls = 0;
    host::seam::SetEnvironment({"PATH=/usr/bin", "TEMP=C:\\TMP"});
    template_ = test::MainDialogTemplate();
}

void UiTest::TearDown() {
    // Null when the test opened no dialog, as googletest builds a new fixture object for each
    // test.
    if (dialog_) host::posix::DestroyWindowForTest(dialog_);
    host::seam::Reset();
    unsetenv("KELVORSFX_DRIVE_C");
    unsetenv("KELVORSFX_WINDIR");
    scratch_.Remove();
}

HWND UiTest::OpenMainDialog() {
    dialog_ = host::posix::CreateDialogForTest(template_.data(), template_.size(), MainDialogProc);
    return dialog_;
}

void UiTest::Pump() { host::posix::PumpForTest(dialog_); }

void UiTest::Press(int id) {
    // SendMessage returns only after the dialog has handled the command. The id alone leaves the
    // high word 0, which is BN_CLICKED.
    SendMessage(dialog_, WM_COMMAND, static_cast<WPARAM>(id),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
}

std::string UiTest::Text(int id) { return host::posix::SnapshotOf(GetDlgItem(dialog_, id)).text; }
bool UiTest::Visible(int id) { return host::posix::SnapshotOf(GetDlgItem(dialog_, id)).visible; }
bool UiTest::Enabled(int id) { return host::posix::SnapshotOf(GetDlgItem(dialog_, id)).enabled; }
WPARAM UiTest::Check(int id) { return host::posix::SnapshotOf(GetDlgItem(dialog_, id)).check; }
bool UiTest::Ended() { return host::posix::DialogEndedForTest(dialog_, nullptr); }

const std::vector<host::seam::MessageBoxRecord>& UiTest::Boxes() { return host::seam::MessageBoxes(); }
