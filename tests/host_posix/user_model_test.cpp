// The Linux USER model under the dialog: the order in which the queue hands
// out messages, timers on the manual clock, popups, and the controls'
// messages where Windows has a rule worth keeping (text limits, check
// values, class names, extra bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/posix/windows/popup.h"
#include "host/posix/windows/user_test.h"
#include "support/dialog_template.h"
#include "host/seams.h"

using namespace host;

namespace {

std::vector<UINT> delivered;

// Takes every pending message, as a run's poll for input does.
void DispatchPending() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    delivered.push_back(message);
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

class Model : public ::testing::Test {
protected:
    void SetUp() override {
        host::seam::Reset();
        static bool registered;
        if (!registered) {
            WNDCLASS c = {};
            c.lpfnWndProc = RecordingProc;
            c.cbWndExtra = 4;
            c.lpszClassName = "Recorder";
            ASSERT_NE(RegisterClass(&c), 0);
            registered = true;
        }
        host::seam::UseManualClock(true);
        window_ = host::posix::CreateWindowForTest("RECORDER", 0, 50, 20);  // names match without case
        ASSERT_NE(window_, nullptr);
        delivered.clear();
    }
    void TearDown() override {
        host::posix::DestroyWindowForTest(window_);
        if (dialog_) host::posix::DestroyWindowForTest(dialog_);
        host::seam::Reset();
    }
    // The main dialog's template as a dialog of the model, without a procedure.
    void OpenMainDialog() {
        const std::vector<BYTE> t = test::MainDialogTemplate();
        dialog_ = host::posix::CreateDialogForTest(t.data(), t.size(), nullptr);
        ASSERT_NE(dialog_, nullptr);
    }
    HWND window_ = nullptr;
    HWND dialog_ = nullptr;
};

TEST_F(Model, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
    ASSERT_EQ(SetTimer(window_, 5, 100, nullptr), 5u);
    host::seam::AdvanceClock(1000);  // ten periods: still one tick
    InvalidateRect(window_, nullptr, FALSE);
    PostMessage(window_, WM_USER + 7, 0, 0);
    host::seam::InjectMessage(window_, WM_KEYDOWN, 0x41, 0);  // input queues behind what was posted
    delivered.clear();
    DispatchPending();
    const std::vector<UINT> expected = {WM_USER + 7, WM_KEYDOWN, WM_PAINT, WM_TIMER};
    EXPECT_EQ(delivered, expected);

    host::seam::AdvanceClock(99);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    host::seam::AdvanceClock(1);
    EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 5u);

    EXPECT_TRUE(KillTimer(window_, 5));
    host::seam::AdvanceClock(1000);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(KillTimer(window_, 5));

    host::seam::FailSetTimer(true);
    EXPECT_EQ(SetTimer(window_, 5, 100, nullptr), 0u);
}

TEST_F(Model, HiddenWindowsAreNotPainted) {
    ShowWindow(window_, SW_HIDE);
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
    DispatchPending();
    EXPECT_TRUE(delivered.empty());
    ShowWindow(window_, SW_SHOW);  // showing invalidates
    UpdateWindow(window_);
    EXPECT_EQ(delivered, std::vector<UINT>{WM_PAINT});
}

TEST_F(Model, LastActivePopupIsTheInnermostBoxOverTheWindow) {
    EXPECT_EQ(GetLastActivePopup(window_), window_);
    host::posix::EnterModalPopup(window_);
    HWND box = GetLastActivePopup(window_);
    EXPECT_NE(box, window_);
    EXPECT_NE(box, nullptr);
    host::posix::EnterModalPopup(window_);
    EXPECT_NE(GetLastActivePopup(window_), box);
    host::posix::LeaveModalPopup();
    EXPECT_EQ(GetLastActivePopup(window_), box);
    host::posix::LeaveModalPopup();
    EXPECT_EQ(GetLastActivePopup(window_), window_);
    host::posix::EnterModalPopup();  // without owner: over every window
    EXPECT_NE(GetLastActivePopup(window_), window_);
    host::posix::LeaveModalPopup();
}

TEST_F(Model, ExtraWordsAndTextLimits) {
    EXPECT_EQ(SetWindowWord(window_, 2, 0xBEEF), 0);
    EXPECT_EQ(GetWindowWord(window_, 2), 0xBEEF);
    EXPECT_EQ(GetWindowWord(window_, 3), 0);  // past the 4 extra bytes

    OpenMainDialog();
    SetDlgItemText(dialog_, 106, "C:\\VERZEICHNIS");
    char text[5];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(GetDlgItemText(dialog_, 106, text, sizeof text), 4u);
    EXPECT_STREQ(text, "C:\\V");
    EXPECT_EQ(GetDlgItemText(dialog_, 999, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
}

TEST_F(Model, DialogWithoutARegisteredControlClassIsStillBuilt) {
    // A template whose custom class nobody registered: that control is left out.
    std::vector<BYTE> t = test::MainDialogTemplate();
    const BYTE meter[] = {'m', 'e', 't', 'e', 'r'};
    auto at = std::search(t.begin(), t.end(), meter, meter + 5);
    ASSERT_NE(at, t.end());
    *at = 'x';
    HWND dialog = host::posix::CreateDialogForTest(t.data(), t.size(), nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetDlgItem(dialog, 201), nullptr);
    EXPECT_NE(GetDlgItem(dialog, 109), nullptr);
    host::posix::DestroyWindowForTest(dialog);
}

}  // namespace
