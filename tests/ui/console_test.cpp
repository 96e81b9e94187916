// The dialog on a terminal: DialogBoxIndirect's modal loop fed from a text
// input, with the real dialog procedure, as a person or a script drives the
// Linux stub.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/globals.h"
#include "extract/walker.h"
#include "host/catch.h"
#include "host/host.h"
#include "host/posix/terminal/interrupt.h"
#include "host/posix/windows/user_test.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui_fixture.h"

using namespace host;

namespace {

std::vector<WPARAM> commands;  // the WM_COMMAND ids the dialog received

BOOL RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) commands.push_back(wParam);
    return MainDialogProc(dialog, message, wParam, lParam);
}

BOOL StubbornDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_COMMAND;  // takes every command and never ends
}

class Console : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        commands.clear();
        RunBody = [this] {
            runFolder = TargetFolder;
            runOverwrite = OverwriteFlag;
            return kRunComplete;
        };
    }
    // Runs the dialog modally on this input; returns what it printed.
    std::string Run(const std::string& input, DLGPROC procedure = RecordingDialogProc) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(template_.size()));
        std::memcpy(GlobalLock(block), template_.data(), template_.size());
        GlobalUnlock(block);
        FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
        if (input.empty()) in = fopen("/dev/null", "r");
        char* printed = nullptr;
        size_t printedSize = 0;
        FILE* out = open_memstream(&printed, &printedSize);
        host::posix::SetConsoleStreams(in, out);
        result_ = DialogBoxIndirect(nullptr, block, nullptr, procedure);
        host::posix::SetConsoleStreams(nullptr, nullptr);
        fclose(in);
        fclose(out);
        std::string text(printed, printedSize);
        free(printed);
        GlobalFree(block);
        return text;
    }
    std::string runFolder;
    int runOverwrite = -1;
    int result_ = 0;
};

TEST_F(Console, ShowsTheDialogInUtf8AndEndsAtTheEndOfInput) {
    std::strcpy(CommandText, "EDIT X.TXT");
    const std::string out = Run("");
    EXPECT_NE(out.find("Kelvor Self-Extractor [ARCHIVE.EXE]"), std::string::npos);
    EXPECT_NE(out.find("Unzip-Verzeichnis: " + root_ + "/c/TMP [V]"), std::string::npos);  // C:\TMP on Linux
    EXPECT_NE(out.find("[ ] Dateien ohne Nachfrage \xC3\x9C"
                       "berschreiben [\xC3\x9C]"),
              std::string::npos);
    EXPECT_NE(out.find("[x] Nach dem Unzip-Vorgang ausf\xC3\xBC"
                       "hren: EDIT X.TXT [a]"),
              std::string::npos);
    EXPECT_NE(out.find("Unzip [U] (Vorgabe)"), std::string::npos);
    EXPECT_NE(out.find("Schlie\xC3\x9F"
                       "en [l]"),
              std::string::npos);
    EXPECT_NE(out.find("Willkommen"), std::string::npos);
    EXPECT_EQ(RunCalls, 0);
    EXPECT_EQ(commands, std::vector<WPARAM>{IDCANCEL});  // as Escape
    EXPECT_EQ(result_, 1);
}

TEST_F(Console, OnlyTheFolderFieldShowsItsPathAsALinuxPath) {
    // The banner and the command are the file author's texts, shown as
    // stored; the folder field is the target folder.
    std::strcpy(BannerText, "Version 2\\3 (C:\\Programme)");
    std::strcpy(CommandText, "C:\\SETUP");
    const std::string out = Run("");
    EXPECT_NE(out.find("\nVersion 2\\3 (C:\\Programme)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ausf\xC3\xBChren: C:\\SETUP [a]"), std::string::npos) << out;
    EXPECT_NE(out.find("Unzip-Verzeichnis: " + root_ + "/c/TMP [V]"), std::string::npos) << out;
}

TEST_F(Console, KeysEditTheFolderToggleTheOptionAndPressUnzip) {
    Run("v D:\\NEU \xC3\xA4\n\xC3\xBC\nU\n");  // lower case, and the umlaut as UTF-8
    ASSERT_EQ(RunCalls, 1);
    EXPECT_EQ(runFolder, "D:\\NEU \xC3\xA4");  // typed ä, handed over as typed
    EXPECT_EQ(runOverwrite, 1);

    RunCalls = 0;
    Run("V\nE:\\ZWEITE ZEILE\n\n");  // the folder on the next line; Enter is the default, Unzip
    ASSERT_EQ(RunCalls, 1);
    EXPECT_EQ(runFolder, "E:\\ZWEITE ZEILE");

    RunCalls = 0;
    Run("V " + std::string(300, 'z') + "\nU\n");  // typing stops at the field's limit
    ASSERT_EQ(RunCalls, 1);
    EXPECT_EQ(runFolder, std::string(260, 'z'));
}

TEST_F(Console, AfterARunEnterCloses) {
    // Enter presses Unzip; afterwards "Schließen" is the default, so the
    // second Enter closes and the "H" behind it is never read.
    Run("\n\nH\n");
    EXPECT_EQ(RunCalls, 1);
    const std::vector<WPARAM> expected = {IDOK, IDCANCEL};
    EXPECT_EQ(commands, expected);
    ASSERT_EQ(Boxes().size(), 1u);  // the count only; no help text
}

TEST_F(Console, UnknownKeysAndDisabledControlsPressNothing) {
    const std::string out = Run("q\nK\n");
    EXPECT_NE(out.find("Keine Schaltfl\xC3\xA4"
                       "che mit dieser Taste"),
              std::string::npos);
    // K is the archiver button; without WIN.INI it reports Kelvor missing.
    const std::vector<WPARAM> expected = {IDC_ARCHIVERBUTTON, IDCANCEL};
    EXPECT_EQ(commands, expected);
}

TEST_F(Console, AutoModeNeedsNoInputAndShowsProgress) {
    AutoFlag = 1;
    host::seam::FailSetTimer(true);  // the meter at once
    RunBody = [] {
        SendDlgItemMessage(DialogHandle, IDC_METER, MTR_SETPOS, 40, 0);
        FilesExtracted = 2;
        return kRunComplete;
    };
    const std::string out = Run("");
    EXPECT_EQ(RunCalls, 1);
    EXPECT_NE(out.find("[########............]  40 %  Dekomprimiere liesmich.txt"), std::string::npos);
    EXPECT_NE(out.find("2 Dateien erfolgreich mit Unzip entpackt"), std::string::npos);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Console, CtrlCAtThePromptClosesAsEscape) {
    host::posix::CatchInterrupts();
    raise(SIGINT);  // pressed before the dialog reads its first line
    Run("U\n");
    EXPECT_EQ(RunCalls, 0);  // "U" was never read
    EXPECT_EQ(commands, std::vector<WPARAM>{IDCANCEL});
    EXPECT_EQ(result_, 1);
}

TEST_F(Console, CtrlCDuringARunIsKeyInputToTheDialog) {
    // The run's cancel poll takes a key for the dialog as the request to
    // cancel (the extraction's tests show the question it then asks).
    host::posix::CatchInterrupts();  // as on a terminal
    MSG taken = {};
    RunBody = [&taken] {
        raise(SIGINT);
        while (PeekMessage(&taken, nullptr, 0, 0, PM_REMOVE) && taken.message != WM_KEYDOWN) {
        }
        return kRunComplete;
    };
    Run("\n");
    ASSERT_EQ(RunCalls, 1);
    EXPECT_EQ(taken.message, WM_KEYDOWN);
    EXPECT_EQ(taken.wParam, static_cast<WPARAM>(host::posix::VK_CANCEL));
    EXPECT_EQ(taken.hwnd, DialogHandle);
}

TEST_F(Console, TheMeterReaches100PercentOnlyWhenTheRunCompletes) {
    struct Case {
        const char* what;
        bool abandoned;
    } cases[] = {{"complete", false}, {"abandoned by an unwind", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoFlag = 1;
        host::seam::FailSetTimer(true);  // the meter at once
        RunBody = [&c] {
            SendDlgItemMessage(DialogHandle, IDC_METER, MTR_SETPOS, 40, 0);
            if (!c.abandoned) return kRunComplete;
            host::CATCHBUF point;
            if (Catch(point) == 0) host::Throw(point, 2);  // a fatal message or a Yes to the cancel question
            return kRunFailed;
        };
        const std::string out = Run("");
        EXPECT_NE(out.find(" 40 %"), std::string::npos) << out;
        EXPECT_EQ(out.find("100 %") != std::string::npos, !c.abandoned) << out;
    }
}

TEST_F(Console, ADialogThatIgnoresCancelStillEndsWithTheInput) {
    Run("", StubbornDialogProc);
    EXPECT_EQ(result_, IDCANCEL);
}

}  // namespace
