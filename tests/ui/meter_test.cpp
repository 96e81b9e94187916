// The Meter control: its messages, and its painting as the GDI calls record
// it (what is filled, in which colours, where the text goes, which font).
#include <cstring>
#include <string>

#include "common/globals.h"
#include "host/host.h"
#include "host/posix/windows/gdi_record.h"
#include "host/posix/windows/user_test.h"
#include "ui/controls.h"
#include "ui/meter.h"
#include "ui_fixture.h"

using namespace host;

namespace {

namespace rec = host::posix::gdi_record;

constexpr COLORREF kHighlight = 0x00800000;
constexpr COLORREF kHighlightText = 0x00FFFFFF;
constexpr int kWidth = 200;
constexpr int kHeight = 18;

class MeterTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        rec::Clear();
        meter_ = host::posix::CreateWindowForTest("Meter", 0, kWidth, kHeight);
        ASSERT_NE(meter_, nullptr);
    }
    void TearDown() override {
        host::posix::DestroyWindowForTest(meter_);
        UiTest::TearDown();
    }
    // A paint as the system asks for it when the pixels have to be drawn
    // (erasing): the meter draws whatever it drew before.
    std::vector<rec::TextOut> Paint(BOOL erase = TRUE) {
        rec::Clear();
        InvalidateRect(meter_, nullptr, erase);
        UpdateWindow(meter_);
        return rec::TextOuts();
    }
    HWND meter_ = nullptr;
};

bool Contains(const std::vector<std::string>& calls, const std::string& call) {
    for (const std::string& c : calls)
        if (c == call) return true;
    return false;
}

TEST_F(MeterTest, PaintsTheFilledPartInverse) {
    struct Case {
        bool set;
        WPARAM range, position;
        int split;
    };
    const Case cases[] = {
        {false, 0, 0, kWidth / 2},  // a new meter: range 100, position 50
        {true, 0, 30, 0},           // range 0: nothing filled
        {true, 100, 0, 0},
        {true, 100, 100, kWidth},          // all filled, the rest empty
        {true, 100, 150, 3 * kWidth / 2},  // above the range: filled beyond the edge
        {true, 7, 3, 3 * kWidth / 7},      // rounded down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range << "/" << c.position);
        if (c.set) {
            SendMessage(meter_, MTR_SETRANGE, c.range, 0);
            SendMessage(meter_, MTR_SETPOS, c.position, 0);
        }
        const std::vector<rec::TextOut> outs = Paint();
        ASSERT_EQ(outs.size(), 2u);
        const RECT filled = outs[0].rect, rest = outs[1].rect;
        EXPECT_EQ(filled.left, 0);
        EXPECT_EQ(filled.right, c.split);
        EXPECT_EQ(rest.left, c.split);
        EXPECT_EQ(rest.right, kWidth);
        EXPECT_EQ(filled.bottom, kHeight);
        EXPECT_EQ(rest.bottom, kHeight);
        EXPECT_EQ(outs[0].background, kHighlight);
        EXPECT_EQ(outs[0].foreground, kHighlightText);
        EXPECT_EQ(outs[1].background, kHighlightText);
        EXPECT_EQ(outs[1].foreground, kHighlight);
        for (const rec::TextOut& o : outs) {
            EXPECT_TRUE(o.hasRect);
            EXPECT_EQ(o.options, ETO_CLIPPED | ETO_OPAQUE);
            EXPECT_EQ(o.align, TA_CENTER);
            EXPECT_EQ(o.text, "Dekomprimiere liesmich.txt");
            EXPECT_EQ(o.x, kWidth / 2);
            EXPECT_EQ(o.y, (kHeight - 10) / 4);  // a quarter of the free height; the cell of -8 is 10
            EXPECT_EQ(o.faceName, "Helv");
        }
        EXPECT_EQ(rec::LiveFonts(), 0);  // the meter font is deleted after each paint
        EXPECT_EQ(rec::LiveDeviceContexts(), 0);
    }
}

TEST_F(MeterTest, MessagesKeepRangeAndPositionAndPaintAtOnce) {
    EXPECT_EQ(SendMessage(meter_, MTR_GETRANGE, 0, 0), 100);
    EXPECT_EQ(SendMessage(meter_, MTR_GETPOS, 0, 0), 50);
    rec::Clear();
    SendMessage(meter_, MTR_SETPOS, 30, 0);
    ASSERT_EQ(rec::TextOuts().size(), 2u);  // painted inside SendMessage, not later
    EXPECT_EQ(rec::TextOuts()[0].rect.right, 30 * kWidth / 100);
    SendMessage(meter_, MTR_SETRANGE, 60000, 0);
    EXPECT_EQ(SendMessage(meter_, MTR_GETRANGE, 0, 0), 60000);
    EXPECT_EQ(SendMessage(meter_, MTR_GETPOS, 0, 0), 30);
    EXPECT_EQ(SendMessage(meter_, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

// The run invalidates the meter every 64 KB without erasing; only a paint
// whose picture differs from the one on the screen draws.
TEST_F(MeterTest, APaintWithoutErasingDrawsOnlyWhatChanged) {
    const struct Case {
        const char* change;
        void (*apply)(HWND meter);
        BOOL erase;
        bool drawn;
    } cases[] = {
        {"nothing", [](HWND) {}, FALSE, false},
        {"the same position again", [](HWND m) { SendMessage(m, MTR_SETPOS, 40, 0); }, FALSE, false},
        {"the position", [](HWND m) { SendMessage(m, MTR_SETPOS, 41, 0); }, FALSE, true},
        {"the range", [](HWND m) { SendMessage(m, MTR_SETRANGE, 200, 0); }, FALSE, true},
        {"the member's name", [](HWND) { std::strcpy(AnsiName, "C:\\ziel\\neu.txt"); }, FALSE, true},
        {"the display's resolution", [](HWND) { rec::SetLogPixelsY(120); }, FALSE, true},
        {"the font, now missing", [](HWND) { rec::FailCreateFont(true); }, FALSE, true},
        {"nothing, but the pixels are lost", [](HWND) {}, TRUE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        SendMessage(meter_, MTR_SETRANGE, 100, 0);
        SendMessage(meter_, MTR_SETPOS, 40, 0);
        std::strcpy(AnsiName, "C:\\ziel\\liesmich.txt");
        rec::SetLogPixelsY(96);
        rec::FailCreateFont(false);
        ASSERT_EQ(Paint().size(), 2u);  // on the screen: 40 %, liesmich.txt, 96 dpi

        rec::Clear();
        c.apply(meter_);
        InvalidateRect(meter_, nullptr, c.erase);
        UpdateWindow(meter_);
        EXPECT_EQ(rec::TextOuts().size(), c.drawn ? 2u : 0u);
        EXPECT_EQ(rec::LiveFonts(), 0);
        EXPECT_EQ(rec::LiveDeviceContexts(), 0);
    }
}

TEST_F(MeterTest, FontIsSixPointsHighOnTheDisplay) {
    const struct { int dpi, height; } cases[] = {{96, -8}, {120, -10}, {100, -8}};
    for (const auto& c : cases) {
        rec::SetLogPixelsY(c.dpi);
        const std::vector<rec::TextOut> outs = Paint();
        ASSERT_FALSE(outs.empty());
        EXPECT_EQ(outs[0].fontHeight, c.height) << c.dpi;
        EXPECT_TRUE(Contains(rec::Calls(), "CreateDC DISPLAY"));
        EXPECT_TRUE(Contains(rec::Calls(), "DeleteDC"));
        EXPECT_EQ(rec::LiveDeviceContexts(), 0);
    }
}

TEST_F(MeterTest, WithoutItsFontTheMeterDrawsInTheContextsFont) {
    rec::FailCreateFont(true);
    const std::vector<rec::TextOut> outs = Paint();
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_EQ(outs[0].faceName, "System");
    EXPECT_EQ(outs[0].y, 0);  // the system font's cell (16) leaves 2 pixels: a quarter is 0
    EXPECT_FALSE(Contains(rec::Calls(), "DeleteObject font"));
    EXPECT_EQ(rec::LiveFonts(), 0);
}

TEST_F(MeterTest, TextIsCutToItsBufferAndALowControlDrawsAtTheTop) {
    std::string name(200, 'n');
    std::strcpy(AnsiName, name.c_str());
    std::vector<rec::TextOut> outs = Paint();
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_EQ(outs[0].text, "Dekomprimiere " + std::string(85, 'n'));

    HWND low = host::posix::CreateWindowForTest("meter", 0, kWidth, 6);  // lower than its text
    rec::Clear();
    InvalidateRect(low, nullptr, FALSE);
    UpdateWindow(low);
    ASSERT_EQ(rec::TextOuts().size(), 2u);
    EXPECT_EQ(rec::TextOuts()[0].y, 0);
    host::posix::DestroyWindowForTest(low);
}

}  // namespace
