// What the user-interface tests share: the main dialog's template (from the
// test support), the catalogue texts the dialog uses, a scriptable extraction
// run, and a fixture that resets the globals, the seams and the GDI record
// and gives the Linux host a drive C: and a Windows folder of its own.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/seams.h"
#include "support/dialog_template.h"
#include "support/scratch.h"

// RunExtraction as the dialog sees it: counts its calls, sets RunBusy for its
// duration and returns what RunBody returns (0 when unset).
extern std::function<uint16_t()> RunBody;
extern int RunCalls;

// Takes every pending message as the run's cancel poll does (without its
// input handling): what lets the timer and painting happen during a run.
void DispatchPending();

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main dialog with MainDialogProc, after WM_INITDIALOG.
    host::HWND OpenMainDialog();
    // Lets the dialog manager take the queued messages.
    void Pump();
    void Press(int id);  // WM_COMMAND as a click sends it

    std::string Text(int id);
    bool Visible(int id);
    bool Enabled(int id);
    host::WPARAM Check(int id);
    bool Ended();
    // Message boxes shown since SetUp.
    const std::vector<host::seam::MessageBoxRecord>& Boxes();

    test::ScratchFolder scratch_;
    std::string root_;  // scratch_: drive C: is root_/c, the Windows folder root_/win
    host::HWND dialog_ = nullptr;
    std::vector<host::BYTE> template_;
};
