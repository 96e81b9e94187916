// The main dialog over the Linux USER model: WM_INITDIALOG's choices, the
// "&Unzip" command in its outcomes, the other buttons, and the timer's
// decision whether the meter replaces the status line.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/exit_codes.h"
#include "common/globals.h"
#include "extract/walker.h"
#include "host/host.h"
#include "host/posix/windows/popup.h"
#include "host/posix/windows/user_test.h"
#include "startup/stub.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui_fixture.h"

using namespace host;

namespace {

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

using host::posix::SnapshotOf;

constexpr UINT DM_GETDEFID = WM_USER + 0;  // the platform's message: the default button
const char kCountText[] = "3 Dateien erfolgreich mit Unzip entpackt";
const char kRunAfterLabel[] = "Nach dem Unzip-Vorgang &ausf\xC3\xBChren: ";

using DialogInit = UiTest;

TEST_F(DialogInit, CentresAndFillsTheDialog) {
    std::strcpy(OwnPath, "C:\\SFX\\ARCHIVE.EXE");
    OverwriteFlag = 2;  // as start-up sets it from the stub's flags
    RunBusy = 1;
    HWND dialog = OpenMainDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(GetDlgItem(dialog, IDC_METER), nullptr);  // "meter" in the template, "Meter" registered

    const RECT r = SnapshotOf(dialog).rect;
    const int width = r.right - r.left, height = r.bottom - r.top;
    EXPECT_EQ(r.left, (1024 - width) / 2);
    EXPECT_EQ(r.top, (768 - height) / 2);
    EXPECT_EQ(SnapshotOf(dialog).text, "Kelvor Self-Extractor [ARCHIVE.EXE]");
    EXPECT_EQ(Text(IDC_PROMPT),
              "Klicken Sie auf \"Unzip\", um alle Dateien in ARCHIVE.EXE in das angegebene Verzeichnis zu "
              "entpacken.");
    EXPECT_EQ(Check(IDC_OVERWRITE), 2u);  // the value given comes back
    EXPECT_FALSE(Visible(IDC_METER));
    EXPECT_EQ(RunBusy, 0);
    EXPECT_EQ(DialogHandle, dialog);
    EXPECT_EQ(Text(IDC_STATUS), "Willkommen");
    EXPECT_EQ(SnapshotOf(GetDlgItem(dialog, IDC_FOLDER)).textLimit, 260);
    EXPECT_EQ(SnapshotOf(dialog).focus, GetDlgItem(dialog, IDC_FOLDER));  // the first tab stop
    EXPECT_EQ(RunCalls, 0);
}

TEST_F(DialogInit, ChoosesTheFolder) {
    struct Case {
        std::string preset;  // TargetFolder from start-up, UTF-8
        std::vector<std::string> environment;
        std::string shown;  // "WIN" stands for the Windows folder
    };
    const Case cases[] = {
        {"C:\\\xC3\x84RGER \xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         {"TEMP=C:\\TMP"},
         "C:\\\xC3\x84RGER \xC5\x81\xC3\xB3"
         "d\xC5\xBA"},  // shown as it stands
        {"", {"TEMP=C:\\Users\\\xC5\x81ukasz\\Temp"}, "C:\\Users\\\xC5\x81ukasz\\Temp"},
        {"", {"PATH=/bin", "TEMPX=1", "TEMP=D:\\TMP", "TEMP=E:\\"}, "D:\\TMP"},
        {"", {"temp=D:\\TMP"}, "WIN\\TEMP"},  // the name is case significant
        {"", {"TEMP="}, "WIN\\TEMP"},
        {"", {}, "WIN\\TEMP"},
        // Cut to what the field holds and "&Unzip" reads back, whatever the source.
        {"", {"TEMP=" + std::string(300, 'x')}, std::string(260, 'x')},
        {std::string(261, 'p'), {"TEMP=C:\\TMP"}, std::string(260, 'p')},
        // In bytes, never half a character: of 261 the field keeps 259.
        {"p" + Repeat("\xC3\xA4", 130), {"TEMP=C:\\TMP"}, "p" + Repeat("\xC3\xA4", 129)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        std::strcpy(TargetFolder, c.preset.c_str());
        if (c.environment.empty())
            host::seam::SetEnvironment({"PATH=/bin"});
        else
            host::seam::SetEnvironment(c.environment);
        OpenMainDialog();
        std::string expected = c.shown;
        if (expected.compare(0, 3, "WIN") == 0) expected = root_ + "/win" + expected.substr(3);
        EXPECT_EQ(Text(IDC_FOLDER), expected);
        host::posix::DestroyWindowForTest(dialog_);
        dialog_ = nullptr;
    }
}

TEST_F(DialogInit, RunAfterOptionFollowsTheCommandsLength) {
    struct Case {
        const char* command;
        bool shown;
        const char* label;
        const char* commandLine;
    };
    const std::string ten = std::string(kRunAfterLabel) + "EDIT X.TXT";
    const Case cases[] = {
        {"", false, "", ""},
        {"EDIT X.TXT", true, ten.c_str(), ""},                 // 10 characters: on the label
        {"EDIT XY.TXT", true, kRunAfterLabel, "EDIT XY.TXT"},  // 11: a line of its own
        {"\xC3\xB6"
         "FFNE.EXE",
         true, nullptr, ""},  // UTF-8 shown as it stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::strcpy(CommandText, c.command);
        OpenMainDialog();
        EXPECT_EQ(Visible(IDC_RUNAFTER), c.shown);
        EXPECT_EQ(Check(IDC_RUNAFTER), c.shown ? 1u : 0u);
        if (c.label)
            EXPECT_EQ(Text(IDC_RUNAFTER), c.label);
        else
            EXPECT_EQ(Text(IDC_RUNAFTER), std::string(kRunAfterLabel) +
                                              "\xC3\xB6"
                                              "FFNE.EXE");
        EXPECT_EQ(Text(IDC_COMMANDTEXT), c.commandLine);
        host::posix::DestroyWindowForTest(dialog_);
        dialog_ = nullptr;
    }
}

TEST_F(DialogInit, OverlongOwnNameIsCutInPromptAndCaption) {
    const std::string name(250, 'N');
    std::strcpy(OwnPath, ("C:\\" + name).c_str());
    OpenMainDialog();
    EXPECT_EQ(Text(IDC_PROMPT).size(), 299u);
    EXPECT_EQ(Text(IDC_PROMPT).compare(0, 46, "Klicken Sie auf \"Unzip\", um alle Dateien in NN"), 0);
    EXPECT_EQ(SnapshotOf(dialog_).text, "Kelvor Self-Extractor [" + name + "]");
}

// What the run saw when the dialog called it.
struct Seen {
    std::string folder;
    int overwrite = -1;
    uint32_t counters = 1;
    bool meterShown = false;
    bool statusShown = true;
    std::string status = "?";
    LRESULT meterPosition = -1, meterRange = -1;
};

class UnzipCommand : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        BytesWritten = LastMeterUpdate = 7;  // left over from an earlier run
        FilesExtracted = 9;
        RunBody = [this] {
            seen.folder = TargetFolder;
            seen.overwrite = OverwriteFlag;
            seen.counters = BytesWritten + LastMeterUpdate + FilesExtracted;
            seen.meterShown = MeterShown && Visible(IDC_METER);
            seen.statusShown = Visible(IDC_STATUS);
            seen.status = Text(IDC_STATUS);
            seen.meterPosition = SendDlgItemMessage(DialogHandle, IDC_METER, MTR_GETPOS, 0, 0);
            seen.meterRange = SendDlgItemMessage(DialogHandle, IDC_METER, MTR_GETRANGE, 0, 0);
            FilesExtracted = 3;
            return result;
        };
    }
    Seen seen;
    uint16_t result = kRunComplete;
};

TEST_F(UnzipCommand, SuccessfulRunReportsTheCountAndStaysOpen) {
    OpenMainDialog();
    SetDlgItemText(dialog_, IDC_FOLDER, "C:\\\xC3\x84RGER");  // typed
    SendDlgItemMessage(dialog_, IDC_OVERWRITE, BM_SETCHECK, 1, 0);
    SendDlgItemMessage(dialog_, IDC_METER, MTR_SETRANGE, 7, 0);  // left over from an earlier run
    Press(IDOK);

    ASSERT_EQ(RunCalls, 1);
    EXPECT_EQ(seen.folder, "C:\\\xC3\x84RGER");  // handed over as typed
    EXPECT_EQ(seen.overwrite, 1);
    EXPECT_EQ(seen.counters, 0u);
    EXPECT_EQ(seen.status, "");
    EXPECT_EQ(seen.meterPosition, 0);  // the meter starts the run empty, at range 100
    EXPECT_EQ(seen.meterRange, 100);
    EXPECT_EQ(Text(IDC_STATUS), kCountText);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kCountText);
    EXPECT_EQ(Boxes()[0].caption, "Kelvor Self-Extractor");
    EXPECT_EQ(Boxes()[0].style, MB_OK);
    EXPECT_EQ(Boxes()[0].owner, dialog_);
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(Enabled(IDOK));
    // "Schließen" is the default button from now on.
    EXPECT_EQ(SendMessage(dialog_, DM_GETDEFID, 0, 0) & 0xFFFF, IDCANCEL);
    EXPECT_EQ(SnapshotOf(GetDlgItem(dialog_, IDOK)).style & 0xF, BS_PUSHBUTTON);
    EXPECT_EQ(SnapshotOf(GetDlgItem(dialog_, IDCANCEL)).style & 0xF, BS_DEFPUSHBUTTON);
    EXPECT_TRUE(host::seam::StartedPrograms().empty());
}

TEST_F(UnzipCommand, CountPastSixteenBitsIsShownWhole) {
    RunBody = [] {
        FilesExtracted = 100000;
        return kRunComplete;
    };
    OpenMainDialog();
    Press(IDOK);
    EXPECT_EQ(Text(IDC_STATUS), "100000 Dateien erfolgreich mit Unzip entpackt");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "100000 Dateien erfolgreich mit Unzip entpackt");
}

// In automatic mode the exit code says whether every member was extracted.
TEST_F(UnzipCommand, AutomaticRunLeavesItsOutcomeForTheExitCode) {
    struct Case {
        const char* what;
        uint16_t result;
        uint8_t damaged;
        uint32_t extracted, found;
        uint16_t code;
    } cases[] = {
        {"every member", kRunComplete, 0, 3, 3, kExitAllExtracted},
        {"a member skipped", kRunComplete, 0, 2, 3, kExitMembersSkipped},
        {"damaged archive", kRunFailed, 1, 1, 2, kExitDamaged},
        {"failed on the target", kRunFailed, 0, 1, 2, kExitRunFailed},
        {"cancelled", kRunCancelled, 0, 0, 1, kExitRunFailed},
    };
    AutoFlag = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoExitCode = 99;
        RunBody = [&c] {
            ArchiveDamaged = c.damaged;
            FilesExtracted = c.extracted;
            MembersFound = c.found;
            return c.result;
        };
        OpenMainDialog();
        Pump();
        EXPECT_EQ(RunCalls, 1);
        EXPECT_EQ(AutoExitCode, c.code);
        host::posix::DestroyWindowForTest(dialog_);
        dialog_ = nullptr;
        RunCalls = 0;
    }
}

// Alt+F4 or Close in the system menu during a run reach the dialog as
// WM_CLOSE and then IDCANCEL: the dialog does not end under the run, it
// leaves the request to the run's cancel question. After the run, Close
// closes as before.
TEST_F(UnzipCommand, CloseDuringARunIsLeftToTheCancelQuestion) {
    bool endedDuringRun = true;
    uint16_t requested = 0;
    RunBody = [&] {
        CloseRequested = 0;
        PostMessage(DialogHandle, WM_CLOSE, 0, 0);
        DispatchPending();
        endedDuringRun = Ended();
        requested = CloseRequested;
        CloseRequested = 0;  // the poll would take it and ask; No goes on
        FilesExtracted = 3;
        return kRunComplete;
    };
    OpenMainDialog();
    Press(IDOK);
    EXPECT_FALSE(endedDuringRun);
    EXPECT_EQ(requested, 1);
    EXPECT_FALSE(Ended());
    EXPECT_EQ(Text(IDC_STATUS), kCountText);
    PostMessage(dialog_, WM_CLOSE, 0, 0);
    DispatchPending();
    EXPECT_TRUE(Ended());
    EXPECT_EQ(CloseRequested, 0);
}

TEST_F(UnzipCommand, AbandonedRunEndsTheDialog) {
    for (uint16_t code : {kRunCancelled, kRunFailed}) {
        result = code;
        OpenMainDialog();
        host::seam::Reset();
        Press(IDOK);
        EXPECT_EQ(Text(IDC_STATUS), "Unzip-Vorgang abgebrochen");
        int endResult = 0;
        EXPECT_TRUE(host::posix::DialogEndedForTest(dialog_, &endResult));
        EXPECT_EQ(endResult, 1);
        EXPECT_TRUE(Boxes().empty());
        host::posix::DestroyWindowForTest(dialog_);
        dialog_ = nullptr;
    }
}

TEST_F(UnzipCommand, EmptyFolderIsRefusedAndMayBeRetried) {
    OpenMainDialog();
    SetDlgItemText(dialog_, IDC_FOLDER, "");
    Press(IDOK);
    EXPECT_EQ(RunCalls, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Kein Verzeichnis angegeben.");
    EXPECT_EQ(Boxes()[0].style, MB_ICONERROR);
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_FALSE(Ended());
    EXPECT_EQ(SendMessage(dialog_, DM_GETDEFID, 0, 0) & 0xFFFF, IDCANCEL);

    SetDlgItemText(dialog_, IDC_FOLDER, "C:\\X");
    Press(IDOK);
    EXPECT_EQ(RunCalls, 1);
}

TEST_F(UnzipCommand, OnePairOfSurroundingQuotesIsDroppedFromTheFolder) {
    struct Case {
        const char* field;
        const char* folder;  // what the run gets; nullptr: no run
    } cases[] = {
        {"\"C:\\Users\\x\\Desktop\\Ziel\"", "C:\\Users\\x\\Desktop\\Ziel"},  // Explorer's "Copy as path"
        {"\"\"C:\\X\"\"", "\"C:\\X\""},                                      // one pair only
        {"\"C:\\X", "\"C:\\X"},                                              // no pair: as typed
        {"C:\\X\"", "C:\\X\""},
        {"\"", "\""},
        {"\"\"", nullptr},  // nothing between them: no folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        OpenMainDialog();
        host::seam::Reset();
        RunCalls = 0;
        seen.folder.clear();
        SetDlgItemText(dialog_, IDC_FOLDER, c.field);
        Press(IDOK);
        if (c.folder) {
            EXPECT_EQ(RunCalls, 1);
            EXPECT_EQ(seen.folder, c.folder);
        } else {
            EXPECT_EQ(RunCalls, 0);
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].text, "Kein Verzeichnis angegeben.");
        }
        host::posix::DestroyWindowForTest(dialog_);
        dialog_ = nullptr;
    }
}

TEST_F(UnzipCommand, RunAfterStartsTheCommandInTheTargetFolder) {
    ASSERT_EQ(mkdir((root_ + "/c/ZIEL").c_str(), 0700), 0);
    std::strcpy(CommandText, "true");
    OpenMainDialog();
    SetDlgItemText(dialog_, IDC_FOLDER, "C:\\ZIEL");
    Press(IDOK);
    ASSERT_EQ(host::seam::StartedPrograms().size(), 1u);
    EXPECT_EQ(host::seam::StartedPrograms()[0], "true");
    EXPECT_TRUE(Ended());
}

TEST_F(UnzipCommand, FailedChangeOfFolderKeepsTheDialogOpen) {
    std::strcpy(CommandText, "true");
    OpenMainDialog();
    SetDlgItemText(dialog_, IDC_FOLDER, "C:\\FEHLT");
    Press(IDOK);
    ASSERT_EQ(Boxes().size(), 2u);  // the count, then the failure
    EXPECT_EQ(Boxes()[1].text, "Fehler beim Wechseln in das \"Unzip-Verzeichnis\"");
    EXPECT_EQ(Boxes()[1].style, MB_OK);
    EXPECT_TRUE(host::seam::StartedPrograms().empty());
    EXPECT_FALSE(Ended());
}

TEST_F(UnzipCommand, UntickedRunAfterStartsNothing) {
    std::strcpy(CommandText, "true");
    OpenMainDialog();
    SendDlgItemMessage(dialog_, IDC_RUNAFTER, BM_SETCHECK, 0, 0);
    Press(IDOK);
    EXPECT_TRUE(host::seam::StartedPrograms().empty());
    EXPECT_FALSE(Ended());
}

TEST_F(UnzipCommand, AutoModeRunsAndClosesWithoutAsking) {
    AutoFlag = 1;
    OpenMainDialog();
    EXPECT_EQ(RunCalls, 0);  // posted, not run inside WM_INITDIALOG
    Pump();
    EXPECT_EQ(RunCalls, 1);
    EXPECT_EQ(Text(IDC_STATUS), kCountText);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Ended());  // through the posted IDCANCEL
}

TEST_F(UnzipCommand, AutoModeWithFailingRunEndsQuietly) {
    AutoFlag = 1;
    result = kRunFailed;
    OpenMainDialog();
    Pump();
    EXPECT_EQ(Text(IDC_STATUS), "Unzip-Vorgang abgebrochen");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Ended());
}

TEST_F(UnzipCommand, WithoutMeterTheRunShowsOnTheStatusLine) {
    const BYTE meterClass[] = {'m', 'e', 't', 'e', 'r'};
    auto at = std::search(template_.begin(), template_.end(), meterClass, meterClass + 5);
    ASSERT_NE(at, template_.end());
    *at = 'x';  // a class nobody registered: the dialog has no meter
    UINT timerDuringRun = 1;
    RunBody = [&] {
        timerDuringRun = MeterTimer;
        ShowProgressText();
        seen.status = Text(IDC_STATUS);
        FilesExtracted = 3;
        return kRunComplete;
    };
    OpenMainDialog();
    ASSERT_EQ(GetDlgItem(dialog_, IDC_METER), nullptr);
    Press(IDOK);
    EXPECT_EQ(timerDuringRun, 0u);  // no meter, no decision to take
    EXPECT_EQ(seen.status, "Dekomprimiere liesmich.txt");
    EXPECT_EQ(MeterShown, 0);
    EXPECT_TRUE(Visible(IDC_STATUS));
    EXPECT_EQ(Text(IDC_STATUS), kCountText);
}

TEST_F(UnzipCommand, OtherButtons) {
    OpenMainDialog();
    Press(IDC_INFOBUTTON);
    Press(IDC_HELPBUTTON);
    Press(IDC_ARCHIVERBUTTON);  // no WIN.INI: not found, stays open
    Press(4711);                // ignored
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[0].text, "Kelvor Self-Extractor\n\nInformation");
    EXPECT_EQ(Boxes()[0].style, MB_OK);
    EXPECT_EQ(Boxes()[1].text.compare(0, 49, "Zum Entpacken aller Dateien in ARCHIVE.EXE klicke"), 0);
    EXPECT_EQ(Boxes()[2].text.compare(0, 39, "Kelvor nicht auf Ihrem System gefunden."), 0);
    EXPECT_FALSE(Ended());
    EXPECT_EQ(RunCalls, 0);
    EXPECT_EQ(SendMessage(dialog_, WM_COMMAND, IDCANCEL, 0), TRUE);
    EXPECT_TRUE(Ended());
}

// The timer's decision, on the manual clock: the run lets time pass and
// dispatches what is pending, as its cancel poll does.
class MeterDecision : public UnzipCommand {
protected:
    void SetUp() override {
        UnzipCommand::SetUp();
        host::seam::UseManualClock(true);
    }
    // A run that ticks once after `written` bytes.
    void RunWith(uint32_t written, bool busy = true, bool popupAtFirstTick = false) {
        RunBody = [=] {
            RunBusy = busy ? 1 : 0;
            BytesWritten = written;
            FilesExtracted = 3;
            if (popupAtFirstTick) host::posix::EnterModalPopup(DialogHandle);
            host::seam::AdvanceClock(kMeterTimerPeriod);
            DispatchPending();
            timerAfterFirstTick = MeterTimer;
            if (popupAtFirstTick) {
                host::posix::LeaveModalPopup();
                host::seam::AdvanceClock(kMeterTimerPeriod);
                DispatchPending();
            }
            seen.meterShown = MeterShown && Visible(IDC_METER);
            seen.statusShown = Visible(IDC_STATUS);
            // The decision is taken once: no tick follows.
            host::seam::AdvanceClock(10 * kMeterTimerPeriod);
            MSG m;
            timerStillTicks = PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE);
            return kRunComplete;
        };
        OpenMainDialog();
        Press(IDOK);
    }
    UINT timerAfterFirstTick = 0;
    BOOL timerStillTicks = TRUE;
};

TEST_F(MeterDecision, ByTheShareWrittenAtTheFirstTick) {
    struct Case {
        uint32_t total, written;
        bool busy;
        bool shown;
    };
    const Case cases[] = {
        {3000, 0, true, true},     {3000, 999, true, true},
        {3000, 1000, true, false},  // a third is written: the run ends soon
        {2, 0, true, false},        // a third of 0
        {3000, 0, false, false},    // the run is no longer busy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " " << c.written << " " << c.busy);
        StubRecord.TotalSize = c.total;
        RunWith(c.written, c.busy);
        EXPECT_EQ(seen.meterShown, c.shown);
        EXPECT_EQ(seen.statusShown, !c.shown);
        EXPECT_FALSE(timerStillTicks);
        // Afterwards the meter is hidden and the status line shows the result.
        EXPECT_FALSE(Visible(IDC_METER));
        EXPECT_TRUE(Visible(IDC_STATUS));
        EXPECT_EQ(Text(IDC_STATUS), kCountText);
        EXPECT_EQ(SendDlgItemMessage(dialog_, IDC_METER, MTR_GETPOS, 0, 0), 100);
        host::posix::DestroyWindowForTest(dialog_);
        dialog_ = nullptr;
    }
}

TEST_F(MeterDecision, WaitsWhileABoxIsOpenOverTheDialog) {
    StubRecord.TotalSize = 3000;
    RunWith(0, true, true);
    EXPECT_NE(timerAfterFirstTick, 0u);  // the first tick was ignored
    EXPECT_TRUE(seen.meterShown);        // the next one decided
    EXPECT_FALSE(timerStillTicks);
}

TEST_F(MeterDecision, WithoutTimerTheMeterShowsAtOnce) {
    host::seam::FailSetTimer(true);
    RunBody = [this] {
        seen.meterShown = MeterShown && Visible(IDC_METER);
        seen.statusShown = Visible(IDC_STATUS);
        return kRunComplete;
    };
    OpenMainDialog();
    Press(IDOK);
    EXPECT_TRUE(seen.meterShown);
    EXPECT_FALSE(seen.statusShown);
    EXPECT_EQ(MeterTimer, 0);
    EXPECT_FALSE(Visible(IDC_METER));
}

TEST_F(UiTest, ProgressTextGoesToTheStatusLineOnlyWithoutMeter) {
    OpenMainDialog();
    std::strcpy(AnsiName, "ordner/unter\\datei.txt");
    MeterShown = 0;
    ShowProgressText();
    EXPECT_EQ(Text(IDC_STATUS), "Dekomprimiere datei.txt");
    std::strcpy(AnsiName, "andere.txt");
    MeterShown = 1;
    ShowProgressText();
    EXPECT_EQ(Text(IDC_STATUS), "Dekomprimiere datei.txt");

    char small[12];
    FormatProgressText(small, sizeof small);
    EXPECT_STREQ(small, "Dekomprimie");  // cut to the buffer
}

}  // namespace
