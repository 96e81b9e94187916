// USER and GDI of the Windows host: a Windows 3.x template goes through the
// conversion to a real Win32 dialog, our (cdecl) procedures are reached
// through the trampolines, WM_COMMAND arrives with the bare control id, and
// the USER seams (injected input, the manual clock, a failing SetTimer and
// scripted message boxes) act on the real message queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/seams.h"
#include "support/dialog_template.h"
#include "system_view.h"

using namespace host;

namespace {

constexpr host::UINT WM_GETTEXT = 0x000D;
constexpr host::UINT kProbeSet = host::WM_USER + 2;
constexpr host::UINT kProbeGet = host::WM_USER + 3;
constexpr int kEditId = 106;
constexpr int kProbeId = 201;
constexpr host::WPARAM kNotification = 0x0300;  // EN_CHANGE, in the high word under Win32

// A Windows 3.x template with a button, an edit field and a control of a
// registered class.
std::vector<host::BYTE> ProbeDialog() {
    return test::DialogTemplateBytes(
        {0x80C00040, 10, 10, 200, 80,  // WS_POPUP | WS_CAPTION | DS_SETFONT, not visible
         "Pr\xFC"
         "fung",  // "Prüfung" in ANSI
         8, "MS Sans Serif"},
        {
            {5, 5, 60, 14, host::IDOK, 0x50010000, 0x80, nullptr,
             "&\xDC"
             "bernehmen"},
            {5, 25, 100, 12, kEditId, 0x50810080, 0x81, nullptr, "C:\\Ziel"},
            {5, 45, 150, 12, kProbeId, 0x50000000, 0, "kvprobe", ""},  // registered as "KvProbe"
        });
}

// What the procedures saw.
struct Seen {
    int probeCreated = 0;
    host::LPARAM initLParam = -1;
    std::wstring caption;  // as the system holds it
    std::string buttonText, editText;
    host::LRESULT probeRoundTrip = 0;
    host::HWND dialog = nullptr, probe = nullptr, probeAgain = nullptr;
    host::LRESULT probeThroughDialog = 0;
    bool popupIsDialog = false;
    host::UINT timerId = 0;
    std::vector<host::WPARAM> commands;
    int timerTicks = 0;
    host::UINT setTimerResult = 0;
    host::DWORD extent = 0, extentDouble = 0;
} seen;

int probePaints;  // WM_PAINTs that reached a probe control

host::LRESULT ProbeProc(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam) {
    switch (message) {
        case host::WM_CREATE:
            ++seen.probeCreated;
            return 0;
        case host::WM_PAINT:
            ++probePaints;
            return host::DefWindowProc(window, message, wParam, lParam);
        case kProbeSet:
            host::SetWindowWord(window, 2, static_cast<host::WORD>(wParam));
            return 0;
        case kProbeGet:
            return host::GetWindowWord(window, 2);
        default:
            return host::DefWindowProc(window, message, wParam, lParam);
    }
}

host::BOOL ProbeDialogProc(host::HWND dialog, host::UINT message, host::WPARAM wParam, host::LPARAM lParam) {
    char text[64];
    switch (message) {
        case host::WM_INITDIALOG: {
            seen.initLParam = lParam;
            wchar_t wide[64];  // the dialog is a Unicode window: WM_GETTEXT answers in UTF-16
            host::SendMessage(dialog, WM_GETTEXT, 64, reinterpret_cast<host::LPARAM>(wide));
            seen.caption = wide;
            host::GetDlgItemText(dialog, host::IDOK, text, sizeof text);
            seen.buttonText = text;
            host::GetDlgItemText(dialog, kEditId, text, sizeof text);
            seen.editText = text;
            host::HWND probe = host::GetDlgItem(dialog, kProbeId);
            host::SendMessage(probe, kProbeSet, 77, 0);
            seen.probeRoundTrip = host::SendMessage(probe, kProbeGet, 0, 0);
            seen.dialog = dialog;
            seen.probe = probe;
            seen.probeAgain = host::GetDlgItem(dialog, kProbeId);  // the kept control
            seen.probeThroughDialog = host::SendDlgItemMessage(dialog, kProbeId, kProbeGet, 0, 0);
            seen.popupIsDialog = host::GetLastActivePopup(dialog) == dialog;

            host::HDC dc = host::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
            seen.extent = host::GetTextExtent(dc, "X", 1);
            seen.extentDouble = host::GetTextExtent(dc, "XX", 2);
            host::DeleteDC(dc);

            seen.setTimerResult = host::SetTimer(dialog, 69, 500, nullptr);
            host::seam::AdvanceClock(499);  // not yet due
            // A notification as Win32 sends it: the code in the high word.
            host::PostMessage(dialog, host::WM_COMMAND, (kNotification << 16) | kEditId, 0);
            return host::TRUE;
        }
        case host::WM_COMMAND:
            seen.commands.push_back(wParam);
            if (wParam == static_cast<host::WPARAM>(kEditId)) host::seam::AdvanceClock(1);  // now due
            if (wParam == static_cast<host::WPARAM>(host::IDOK)) host::EndDialog(dialog, 42);
            return host::FALSE;
        case host::WM_TIMER:
            ++seen.timerTicks;
            seen.timerId = static_cast<host::UINT>(wParam);
            host::KillTimer(dialog, 69);
            host::seam::AdvanceClock(5000);  // a killed timer ticks no more
            host::seam::InjectMessage(dialog, host::WM_COMMAND, host::IDOK, 0);
            return host::FALSE;
        default:
            return host::FALSE;
    }
}

// A visible dialog with a static status line, an edit field and a control
// of ours, for what the host holds back.
constexpr int kStatusId = 109;
constexpr host::UINT kRunChecks = host::WM_USER + 50;  // posted: handled once the dialog shows
constexpr host::UINT kNothing = host::WM_USER + 51;    // a message nobody acts on

std::vector<host::BYTE> StatusDialog() {
    return test::DialogTemplateBytes({0x90C00040, 10, 10, 200, 80, "Status", 8, "MS Sans Serif"},
                                     {
                                         {0, 60, 200, 8, kStatusId, 0x50020001, 0x82, nullptr, "Banner"},
                                         {5, 25, 100, 12, kEditId, 0x50810080, 0x81, nullptr, "C:\\Ziel"},
                                         {5, 45, 150, 12, kProbeId, 0x50000000, 0, "kvprobe", ""},
                                     });
}

// Each call after which what a window was asked to show may be seen or read.
struct Reveal {
    const char* what;
    void (*call)(host::HWND dialog);
};
const Reveal kReveals[] = {
    {"a poll that asks the system",
     [](host::HWND dialog) {
         host::PostMessage(dialog, kNothing, 0, 0);  // so that the poll asks, however recent the last
         host::MSG message;
         host::PeekMessage(&message, dialog, kNothing, kNothing, host::PM_REMOVE);
     }},
    {"a message sent", [](host::HWND dialog) { host::SendMessage(dialog, kNothing, 0, 0); }},
    {"a message sent to a control",
     [](host::HWND dialog) { host::SendDlgItemMessage(dialog, kEditId, host::WM_GETDLGCODE, 0, 0); }},
    {"a message dispatched",
     [](host::HWND dialog) {
         host::MSG message = {};
         message.hwnd = dialog;
         message.message = kNothing;
         host::DispatchMessage(&message);
     }},
    {"a box",
     [](host::HWND dialog) {
         host::seam::PushMessageBoxAnswer(host::IDOK);
         host::MessageBox(dialog, "Weiter", "Kelvor Self-Extractor", host::MB_OK);
     }},
    {"a text read",
     [](host::HWND dialog) {
         char text[64];
         host::GetDlgItemText(dialog, kEditId, text, sizeof text);
     }},
    {"a control's text set", [](host::HWND dialog) { host::SetDlgItemText(dialog, kEditId, "D:\\"); }},
    {"another window's text set",
     [](host::HWND dialog) { host::SetWindowText(host::GetDlgItem(dialog, kEditId), "E:\\"); }},
    {"a window shown",
     [](host::HWND dialog) { host::ShowWindow(host::GetDlgItem(dialog, kEditId), host::SW_SHOW); }},
    {"a window moved",
     [](host::HWND dialog) {
         host::SetWindowPos(host::GetDlgItem(dialog, kEditId), nullptr, 4, 30, 0, 0,
                            host::SWP_NOSIZE | host::SWP_NOACTIVATE);
     }},
    {"a window updated", [](host::HWND dialog) { host::UpdateWindow(dialog); }},
};

struct Held {
    std::vector<std::string> failures;
    host::HWND dialog = nullptr;
} held;

// What a case's call leaves in a window: a text of its own, so that no
// earlier case's text passes for it.
std::string TextFor(const char* prefix, const Reveal& reveal) { return std::string(prefix) + reveal.what; }
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

void CheckReveals(host::HWND dialog) {
    host::HWND status = host::GetDlgItem(dialog, kStatusId);
    host::HWND probe = host::GetDlgItem(dialog, kProbeId);
    for (const Reveal& reveal : kReveals) {
        // A text set twice, then the invalidation that follows it, as each member's start does.
        const std::string second = TextFor("Dekomprimiere ", reveal);
        if (!host::SetWindowText(status, "Dekomprimiere eins.txt") ||
            !host::SetWindowText(status, second.c_str()) ||
            !host::InvalidateRect(status, nullptr, host::FALSE))
            held.failures.push_back(std::string(reveal.what) + ": a set or invalidation failed");
        reveal.call(dialog);
        if (system_view::Text(status) != Wide(second))
            held.failures.push_back(std::string(reveal.what) +
                                    ": the status line does not show the second text");

        // A window of ours gets the invalidation that came after its text.
        host::UpdateWindow(probe);
        const int paints = probePaints;
        const std::string probeText = TextFor("Sonde ", reveal);
        host::SetWindowText(probe, probeText.c_str());
        host::InvalidateRect(probe, nullptr, host::FALSE);
        reveal.call(dialog);
        const bool repainted = system_view::WaitsForPaint(probe) || probePaints > paints;
        if (system_view::Text(probe) != Wide(probeText) || !repainted)
            held.failures.push_back(std::string(reveal.what) + ": our control lacks its text or its paint");
    }
}

host::BOOL StatusDialogProc(host::HWND dialog, host::UINT message, host::WPARAM, host::LPARAM) {
    if (message == host::WM_INITDIALOG) {
        held.dialog = dialog;
        host::PostMessage(dialog, kRunChecks, 0, 0);
        return host::TRUE;
    }
    if (message == kRunChecks) {
        CheckReveals(dialog);
        host::SetWindowText(host::GetDlgItem(dialog, kStatusId), "zuletzt");
        host::EndDialog(dialog, 7);
    }
    return host::FALSE;
}

void RegisterProbeClass() {
    host::WNDCLASS probeClass = {};
    probeClass.lpfnWndProc = ProbeProc;
    probeClass.cbWndExtra = 4;
    probeClass.hCursor = host::LoadCursor(nullptr, host::IDC_ARROW);
    probeClass.lpszClassName = "KvProbe";
    host::RegisterClass(&probeClass);  // 0 when an earlier test registered it
}

class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::seam::Reset();
        seen = Seen();
    }
    void TearDown() override { host::seam::Reset(); }
};

TEST_F(UserTest, Windows3TemplateRunsAsARealDialogThroughTheTrampolines) {
    host::WNDCLASS probeClass = {};
    probeClass.lpfnWndProc = ProbeProc;
    probeClass.cbWndExtra = 4;
    probeClass.hCursor = host::LoadCursor(nullptr, host::IDC_ARROW);
    probeClass.lpszClassName = "KvProbe";
    ASSERT_NE(host::RegisterClass(&probeClass), 0);

    const std::vector<host::BYTE> t = ProbeDialog();
    host::HGLOBAL block = host::GlobalAlloc(host::GMEM_MOVEABLE | host::GMEM_ZEROINIT, 1024);
    std::memcpy(host::GlobalLock(block), t.data(), t.size());
    host::GlobalUnlock(block);

    host::seam::UseManualClock(true);
    const int result = host::DialogBoxIndirect(nullptr, block, nullptr, ProbeDialogProc);
    host::GlobalFree(block);

    EXPECT_EQ(result, 42) << "EndDialog's value comes back";
    EXPECT_EQ(seen.initLParam, 0) << "WM_INITDIALOG's lParam is 0, as under Windows 3.x";
    EXPECT_EQ(seen.caption, L"Pr\u00FCfung") << "the template's 1252 text becomes UTF-16 by our table";
    EXPECT_EQ(seen.buttonText,
              "&\xC3\x9C"
              "bernehmen")
        << "and comes back to the program in UTF-8";
    EXPECT_EQ(seen.editText, "C:\\Ziel");
    EXPECT_EQ(seen.probeCreated, 1) << "the class named in another case was found";
    EXPECT_EQ(seen.probeRoundTrip, 77) << "window extra bytes through our window procedure";
    EXPECT_NE(seen.probe, nullptr);
    EXPECT_EQ(seen.probeAgain, seen.probe) << "asked again: the same control";
    EXPECT_EQ(seen.probeThroughDialog, 77);
    // The dialog has ended: its controls are gone, and so is the kept one.
    EXPECT_EQ(host::GetDlgItem(seen.dialog, kProbeId), nullptr);
    EXPECT_EQ(host::SendDlgItemMessage(seen.dialog, kProbeId, kProbeGet, 0, 0), 0);
    EXPECT_TRUE(seen.popupIsDialog);
    EXPECT_EQ(seen.setTimerResult, 69u);
    EXPECT_EQ(seen.timerTicks, 1);
    EXPECT_EQ(seen.timerId, 69u);
    ASSERT_EQ(seen.commands.size(), 2u);
    EXPECT_EQ(seen.commands[0], static_cast<host::WPARAM>(kEditId)) << "the notification code is cut off";
    EXPECT_EQ(seen.commands[1], static_cast<host::WPARAM>(host::IDOK));

    const int width = seen.extent & 0xFFFF, height = seen.extent >> 16;
    EXPECT_GT(width, 0);
    EXPECT_GT(height, width) << "an X is taller than wide";
    EXPECT_EQ(seen.extentDouble & 0xFFFF, 2u * width);
    EXPECT_EQ(seen.extentDouble >> 16, static_cast<host::DWORD>(height));
}

// The host holds a text set on a window back until something could show or
// read it; whatever comes first, the window then holds the last text the
// program set, and a window of ours the invalidation that followed it.
TEST_F(UserTest, HeldTextReachesItsWindowBeforeAnythingCouldShowOrReadIt) {
    RegisterProbeClass();
    held = Held();
    const std::vector<host::BYTE> t = StatusDialog();
    host::HGLOBAL block = host::GlobalAlloc(host::GMEM_MOVEABLE | host::GMEM_ZEROINIT, 1024);
    std::memcpy(host::GlobalLock(block), t.data(), t.size());
    host::GlobalUnlock(block);
    EXPECT_EQ(host::DialogBoxIndirect(nullptr, block, nullptr, StatusDialogProc), 7);
    host::GlobalFree(block);
    for (const std::string& failure : held.failures) ADD_FAILURE() << failure;
    EXPECT_EQ(host::seam::MessageBoxes().size(), 2u) << "the box was asked for both windows";
    // The dialog is gone: a text for it is refused as the system would, and
    // what was held for its status line goes nowhere without harm.
    EXPECT_FALSE(host::SetWindowText(held.dialog, "weg"));
    host::SendMessage(held.dialog, kNothing, 0, 0);
}

TEST_F(UserTest, BrokenTemplateIsRefusedWithoutADialog) {
    std::vector<host::BYTE> t = ProbeDialog();
    t.resize(40);  // ends inside the first control
    host::HGLOBAL block = host::GlobalAlloc(host::GMEM_MOVEABLE, static_cast<host::DWORD>(t.size()));
    std::memcpy(host::GlobalLock(block), t.data(), t.size());
    host::GlobalUnlock(block);
    EXPECT_EQ(host::DialogBoxIndirect(nullptr, block, nullptr, ProbeDialogProc), -1);
    EXPECT_EQ(seen.initLParam, -1) << "the procedure never ran";
    host::GlobalFree(block);
}

TEST_F(UserTest, SetTimerSeamFailsAndScriptedBoxesAreRecorded) {
    host::seam::FailSetTimer(true);
    EXPECT_EQ(host::SetTimer(nullptr, 69, 500, nullptr), 0u);

    host::seam::PushMessageBoxAnswer(host::IDYES);
    host::seam::PushMessageBoxAnswer(host::IDNO);
    EXPECT_EQ(
        host::MessageBox(nullptr, "Weiter?", "Kelvor Self-Extractor", host::MB_YESNO | host::MB_ICONQUESTION),
        host::IDYES);
    EXPECT_EQ(host::MessageBox(nullptr, "Noch einmal?", "T", host::MB_YESNO), host::IDNO);
    const auto& boxes = host::seam::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Weiter?");
    EXPECT_EQ(boxes[0].caption, "Kelvor Self-Extractor");
    EXPECT_EQ(boxes[0].style, host::MB_YESNO | host::MB_ICONQUESTION);
    EXPECT_EQ(boxes[0].owner, nullptr);
}

TEST_F(UserTest, PeekMessageSeesWhatWasPostedAtOnceAndDrainsTheQueue) {
    host::MSG message;
    while (host::PeekMessage(&message, nullptr, 0, 0, host::PM_REMOVE)) {
    }
    EXPECT_FALSE(host::PeekMessage(&message, nullptr, 0, 0, host::PM_REMOVE));
    // Posted right after an empty answer: seen all the same, in order.
    for (int i = 0; i < 3; ++i) host::PostMessage(nullptr, host::WM_USER + 7, i, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(host::PeekMessage(&message, nullptr, 0, 0, host::PM_REMOVE)) << i;
        EXPECT_EQ(message.message, host::WM_USER + 7);
        EXPECT_EQ(message.wParam, static_cast<host::WPARAM>(i));
    }
    EXPECT_FALSE(host::PeekMessage(&message, nullptr, 0, 0, host::PM_REMOVE));
    host::seam::InjectMessage(nullptr, host::WM_USER + 8, 0, 0);
    ASSERT_TRUE(host::PeekMessage(&message, nullptr, 0, 0, host::PM_REMOVE));
    EXPECT_EQ(message.message, host::WM_USER + 8);
}

// The host keeps the display context and the last font made instead of
// making them anew; each creation must still hand out what a new one is.
TEST_F(UserTest, KeptDisplayContextAndFontAreHandedOutAsNew) {
    constexpr host::COLORREF kRed = 0x000000FF, kBlue = 0x00FF0000;
    host::HDC dc = host::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const host::DWORD ownFontExtent = host::GetTextExtent(dc, "X", 1);
    const host::COLORREF initial = host::SetTextColor(dc, kRed);
    host::HDC second = host::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_NE(second, dc) << "one context is never handed out twice at a time";
    EXPECT_TRUE(host::DeleteDC(second));
    EXPECT_TRUE(host::DeleteDC(dc));
    EXPECT_FALSE(host::DeleteDC(dc)) << "deleted already";
    dc = host::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(host::SetTextColor(dc, kBlue), initial) << "the colour set before is gone";
    EXPECT_GT(host::GetDeviceCaps(dc, host::LOGPIXELSY), 0);

    host::LOGFONT logFont = {};
    logFont.lfHeight = -30;
    std::strcpy(logFont.lfFaceName, "Helv");
    for (int round = 0; round < 2; ++round) {  // the second round gets the kept font
        SCOPED_TRACE(round);
        host::HFONT font = host::CreateFontIndirect(&logFont);
        ASSERT_NE(font, nullptr);
        host::HFONT other = host::CreateFontIndirect(&logFont);
        EXPECT_NE(other, font) << "one font is never handed out twice at a time";
        host::HGDIOBJ previous = host::SelectObject(dc, font);
        EXPECT_GE(host::GetTextExtent(dc, "X", 1) >> 16, 30u) << "drawn in the font asked for";
        host::SelectObject(dc, previous);
        EXPECT_TRUE(host::DeleteObject(other));
        EXPECT_TRUE(host::DeleteObject(font));
        EXPECT_FALSE(host::DeleteObject(font)) << "deleted already";
    }
    logFont.lfHeight = -12;  // another font: made anew, of its own size
    host::HFONT small = host::CreateFontIndirect(&logFont);
    host::HGDIOBJ previous = host::SelectObject(dc, small);
    EXPECT_LT(host::GetTextExtent(dc, "X", 1) >> 16, 30u);
    host::SelectObject(dc, previous);
    EXPECT_TRUE(host::DeleteObject(small));
    EXPECT_TRUE(host::DeleteDC(dc));

    // Only asked, then changed by nothing but a font left selected in it:
    // each context handed out after that is as new, in its own font.
    dc = host::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_GT(host::GetDeviceCaps(dc, host::LOGPIXELSY), 0);
    EXPECT_TRUE(host::DeleteDC(dc));
    dc = host::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(host::GetTextExtent(dc, "X", 1), ownFontExtent);
    logFont.lfHeight = -30;
    host::HFONT big = host::CreateFontIndirect(&logFont);
    host::SelectObject(dc, big);
    EXPECT_TRUE(host::DeleteDC(dc));
    dc = host::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(host::GetTextExtent(dc, "X", 1), ownFontExtent) << "the font left in it is gone";
    EXPECT_EQ(host::SetTextColor(dc, kBlue), initial);
    EXPECT_TRUE(host::DeleteDC(dc));
    EXPECT_TRUE(host::DeleteObject(big));
}

}  // namespace
