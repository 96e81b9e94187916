// The run inside a real dialog of the Linux USER model: input that arrives in
// the queue while blocks are written becomes the cancel question, the meter
// control gets its positions, and everything else is dispatched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "doubles.h"
#include "common/globals.h"
#include "extract/walker.h"
#include "host/host.h"
#include "host/posix/windows/user_test.h"
#include "host/seams.h"
#include "run_fixture.h"
#include "ui/controls.h"
#include "support/dialog_template.h"
#include "support/zip_writer.h"

using namespace host;

using test::BuildZip;
using test::Member;

namespace {

constexpr int kButtonId = 1;

// The window procedure below gets no pointer to the test, so the positions live in one static list
// that outlasts each test; SetUp empties it.
std::vector<WPARAM>& MeterPositions() {
    static std::vector<WPARAM> positions;
    return positions;
}

// Notes the position of an MTR_SETPOS in order of arrival and hands that message, like the others,
// on to DefWindowProc.
LRESULT RecordingMeter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MTR_SETPOS) MeterPositions().push_back(wParam);
    return DefWindowProc(window, message, wParam, lParam);
}

// FALSE tells the dialog manager that the message was not handled, so its default treatment
// applies.
BOOL QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A dialog with the meter control and one push button.
std::vector<BYTE> DialogTemplate() {
    return test::DialogTemplateBytes(
        {0x80000040, 10, 10, 200, 80, "", 8, "Helv"},  // WS_POPUP | DS_SETFONT
        {
            {10, 10, 180, 12, IDC_METER, 0x50000000, 0, "meter", ""},      // WS_CHILD | WS_VISIBLE
            {10, 40, 50, 14, kButtonId, 0x50010000, 0x80, nullptr, "OK"},  // and WS_TABSTOP, BUTTON
        });
}

// Each test gets a new dialog, published through the global DialogHandle; the recording meter
// inside it is a real child window.
class InDialog : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // A class name can be registered only once in a process, while SetUp runs for each test.
        // The class must exist before the dialog is created, since the template asks for "meter"
        // by name.
        static bool registered = false;
        if (!registered) {
            WNDCLASS meterClass{};
            meterClass.lpfnWndProc = RecordingMeter;
            meterClass.lpszClassName = "meter";
            ASSERT_NE(RegisterClass(&meterClass), 0);
            registered = true;
        }
        MeterPositions().clear();
        std::vector<BYTE> bytes = DialogTemplate();
        dialog_ = host::posix::CreateDialogForTest(bytes.data(), bytes.size(), QuietDialog);
        ASSERT_NE(dialog_, nullptr);
        DialogHandle = dialog_;
        button_ = GetDlgItem(dialog_, kButtonId);
        ASSERT_NE(button_, nullptr);
    }
    void TearDown() override {
        // The global is cleared before the window goes, so that it does not name a destroyed
        // dialog.
        DialogHandle = nullptr;
        host::posix::DestroyWindowForTest(dialog_);
        RunFixture::TearDown();
    }
    HWND dialog_ = nullptr;
    HWND button_ = nullptr;
};

constexpr LPARAM kTransition = static_cast<LPARAM>(0x80000000u);  // lParam bit 31 of WM_CHAR

std::string Blocks(size_t size) { return std::string(size, 'z'); }

TEST_F(InDialog, InputToTheDialogRaisesTheCancelQuestion) {
    enum Target { kDialog, kControl, kOtherWindow };
    struct Case {
        const char* what;
        Target target;
        UINT message;
        LPARAM lParam;
        int answer;
        bool asks;
        uint16_t result;
    } cases[] = {
        {"click on a control, Yes", kControl, WM_LBUTTONDOWN, 0, IDYES, true, kRunFailed},
        {"click on a control, No", kControl, WM_LBUTTONDOWN, 0, IDNO, true, kRunComplete},
        {"key on the dialog, Yes", kDialog, WM_KEYDOWN, 0, IDYES, true, kRunFailed},
        {"double click in the frame", kDialog, WM_NCLBUTTONDBLCLK, 0, IDYES, true, kRunFailed},
        {"character with transition bit", kDialog, WM_CHAR, kTransition, IDYES, true, kRunFailed},
        {"character without it", kDialog, WM_CHAR, 0, IDYES, false, kRunComplete},
        {"click on another window", kOtherWindow, WM_LBUTTONDOWN, 0, IDYES, false, kRunComplete},
    };
    // This window lies outside the dialog, so input to it must not count as a request to cancel.
    HWND other = host::posix::CreateWindowForTest("BUTTON", 0x10000000, 50, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes and texts recorded for the previous case would spoil the counts below, and a
        // big.bin left on disk would raise the overwrite question.
        host::seam::Reset();
        doubles::Reset();
        std::filesystem::remove_all(Out());
        HWND window = c.target == kDialog ? dialog_ : c.target == kControl ? button_ : other;
        host::seam::InjectMessage(window, c.message, 'x', c.lParam);
        // An answer is queued even where no question is due. Those cases queue Yes, so a question
        // raised by mistake would also turn the result into kRunFailed.
        host::seam::PushMessageBoxAnswer(c.answer);
        // 10000 bytes are four full blocks of 2048 and a rest of 1808, so a cancel behind the
        // first block leaves plenty unwritten.
        EXPECT_EQ(Run(BuildZip({Member{"big.bin", Blocks(10000)}, Member{"later.txt", "l"}})), c.result);
        ASSERT_EQ(host::seam::MessageBoxes().size(), c.asks ? 1u : 0u);
        if (c.asks) {
            const host::seam::MessageBoxRecord& box = host::seam::MessageBoxes()[0];
            EXPECT_EQ(box.text, "Unzip-Vorgang abbrechen ?");
            EXPECT_EQ(box.caption, "Kelvor Self-Extractor");
            EXPECT_EQ(box.style, 0x0124u);
            EXPECT_EQ(box.owner, dialog_);
        }
        if (c.result == kRunFailed) {
            // Cancelled behind the first block: the partial file stays as it is.
            EXPECT_EQ(std::filesystem::file_size(Out() / "big.bin"), 2048u);
            EXPECT_FALSE(std::filesystem::exists(Out() / "later.txt"));
            // A cancel shares its result with real failures but is not reported through
            // FatalMessage.
            EXPECT_TRUE(FatalTexts().empty());
        } else {
            EXPECT_EQ(test::ReadAll(Out() / "big.bin"), Blocks(10000));
            EXPECT_EQ(test::ReadAll(Out() / "later.txt"), "l");
        }
        // The output file is closed on both ways out, after a cancel too.
        EXPECT_EQ(OutputHandle, 0);
    }
    host::posix::DestroyWindowForTest(other);
}

// The main dialog's part of a close during a run: a close request (WM_CLOSE,
// which the dialog manager turns into IDCANCEL) only marks the request.
BOOL DialogThatLeavesCloseToTheRun(HWND, UINT message, WPARAM wParam, LPARAM) {
    // The low word of wParam holds the command's id; the high word is masked off because it can
    // carry a notification code.
    if (message == WM_COMMAND && (wParam & 0xFFFF) == IDCANCEL) {
        CloseRequested = 1;
        return TRUE;
    }
    return FALSE;
}

TEST_F(InDialog, CloseRequestRaisesTheCancelQuestion) {
    std::vector<BYTE> bytes = DialogTemplate();
    HWND closing = host::posix::CreateDialogForTest(bytes.data(), bytes.size(),
                                                    DialogThatLeavesCloseToTheRun);
    ASSERT_NE(closing, nullptr);
    // The run must see this dialog instead of the fixture's, whose procedure would not set
    // CloseRequested.
    DialogHandle = closing;
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        host::seam::Reset();
        doubles::Reset();
        std::filesystem::remove_all(Out());
        CloseRequested = 0;
        host::seam::InjectMessage(closing, WM_CLOSE, 0, 0);
        host::seam::PushMessageBoxAnswer(answer);
        // No lets the run write all 10000 bytes; Yes stops it at 2048.
        EXPECT_EQ(Run(BuildZip({Member{"big.bin", Blocks(10000)}})),
                  answer == IDYES ? kRunFailed : kRunComplete);
        ASSERT_EQ(host::seam::MessageBoxes().size(), 1u);
        EXPECT_EQ(host::seam::MessageBoxes()[0].text, "Unzip-Vorgang abbrechen ?");
        EXPECT_EQ(host::seam::MessageBoxes()[0].style, 0x0124u);
        EXPECT_EQ(std::filesystem::file_size(Out() / "big.bin"), answer == IDYES ? 2048u : 10000u);
        // The question uses up the request, whichever answer is given; the single box counted
        // above shows that later blocks do not ask again.
        EXPECT_EQ(CloseRequested, 0);
    }
    host::posix::DestroyWindowForTest(closing);
}

// Two clicks wait in the queue at once. The first question must neither swallow the second click
// nor answer for it, so each click gets its own box.
TEST_F(InDialog, QueuedInputWaitsForTheNextPoll) {
    host::seam::InjectMessage(button_, WM_LBUTTONDOWN, 0, 0);
    host::seam::InjectMessage(button_, WM_LBUTTONDOWN, 0, 0);
    host::seam::PushMessageBoxAnswer(IDNO);
    host::seam::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(Run(BuildZip({Member{"big.bin", Blocks(10000)}})), kRunComplete);
    EXPECT_EQ(host::seam::MessageBoxes().size(), 2u);
}

TEST_F(InDialog, MouseMovementShowsTheWaitPointer) {
    host::seam::InjectMessage(dialog_, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(Run(BuildZip({Member{"f.bin", Blocks(3000)}})), kRunComplete);
    // The whole list is compared in order: the wait pointer twice, then the arrow as the last one
    // set.
    EXPECT_EQ(doubles::Calls().cursors, (std::vector<WORD>{IDC_WAIT, IDC_WAIT, IDC_ARROW}));
    EXPECT_TRUE(host::seam::MessageBoxes().empty());
}

TEST_F(InDialog, ShownMeterGetsPositionsAtThresholdsAndBeforeAPrompt) {
    MeterShown = 1;
    // second.txt has to be there before the run, so that its member raises the overwrite question;
    // No then skips it.
    std::filesystem::create_directories(Out());
    { std::ofstream(Out() / "second.txt") << "there"; }
    host::seam::PushMessageBoxAnswer(IDNO);
    // big.bin: 34 full blocks (69632 bytes), the meter moves at 65536.
    ASSERT_EQ(Run(BuildZip({Member{"big.bin", Blocks(70000)}, Member{"second.txt", "s"}}), 139264),
              kRunComplete);
    // The total is twice 69632. The threshold gives 65536 * 100 / 139264 = 47, rounded down; the
    // prompt for second.txt brings the meter up to the blocks counted since, 69632 * 100 / 139264
    // = 50. The last 368 bytes of big.bin are a partial block and do not count.
    EXPECT_EQ(MeterPositions(), (std::vector<WPARAM>{47, 50}));  // 65536 and 69632 of 139264

    // Hidden meter: the same thresholds and prompt, no positions.
    MeterPositions().clear();
    MeterShown = 0;
    // Both counters start again at zero so that the threshold falls at 65536 once more; going on
    // from 69632 and 65536, the next would come at 131072.
    BytesWritten = 0;
    LastMeterUpdate = 0;
    // Only one answer is queued, so big.bin must not raise a prompt of its own; second.txt still
    // does, because No left it in place.
    std::filesystem::remove(Out() / "big.bin");
    host::seam::PushMessageBoxAnswer(IDNO);
    ASSERT_EQ(Run(BuildZip({Member{"big.bin", Blocks(70000)}, Member{"second.txt", "s"}}), 139264),
              kRunComplete);
    EXPECT_TRUE(MeterPositions().empty());
    // The threshold is tracked even while the meter is hidden, and the prompt does not move it on
    // to 69632.
    EXPECT_EQ(LastMeterUpdate, 65536u);
}

}  // namespace
