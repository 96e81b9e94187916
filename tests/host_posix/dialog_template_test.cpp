// The Windows 3.x template parser that both hosts build their dialogs from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/common/dialog_template.h"
#include "host/host.h"
#include "support/dialog_template.h"

using namespace host;

using host::tmpl::DialogTemplate;
using host::tmpl::ParseDialogTemplate;

namespace {

DialogTemplate parsed;  // 5 KB: kept off the stack

TEST(DialogTemplate, ProgramTemplateReadsAsItsTable) {
    const std::vector<BYTE> bytes = test::MainDialogTemplate();
    ASSERT_EQ(bytes.size(), 356u);  // 32 header bytes and 324 of controls
    ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), &parsed));
    EXPECT_EQ(parsed.style, 0x90C800C4u);
    EXPECT_EQ(parsed.x, 43);
    EXPECT_EQ(parsed.y, 29);
    EXPECT_EQ(parsed.cx, 270);
    EXPECT_EQ(parsed.cy, 114);
    EXPECT_STREQ(parsed.caption, "");
    EXPECT_EQ(parsed.pointSize, 8);
    EXPECT_STREQ(parsed.faceName, "MS Sans Serif");
    ASSERT_EQ(parsed.controlCount, 13);

    struct Expected {
        int index;
        WORD id;
        const char* className;
        DWORD style;
        int x, y, cx, cy;
        const char* text;
    };
    const Expected expected[] = {
        {0, 101, "STATIC", 0x50020000, 6, 6, 200, 19, ""},
        {2, 106, "EDIT", 0x50810080, 6, 39, 198, 12, ""},
        {3, 102, "BUTTON", 0x50010003, 6, 56, 161, 10,
         "Dateien ohne Nachfrage &\xDC"
         "berschreiben"},
        {7, 2, "BUTTON", 0x50010000, 210, 42, 54, 14,
         "Sch&lie\xDF"
         "en"},
        {11, 109, "STATIC", 0x50020001, 0, 100, 270, 8, ""},
        {12, 201, "meter", 0x50800000, 6, 98, 252, 12, ""},
    };
    for (const Expected& e : expected) {
        const host::tmpl::ControlTemplate& c = parsed.controls[e.index];
        SCOPED_TRACE(e.index);
        EXPECT_EQ(c.id, e.id);
        EXPECT_STREQ(c.className, e.className);
        EXPECT_EQ(c.style, e.style);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.cx, e.cx);
        EXPECT_EQ(c.cy, e.cy);
        EXPECT_STREQ(c.text, e.text);
    }
}

TEST(DialogTemplate, EveryTruncationIsRefused) {
    const std::vector<BYTE> bytes = test::MainDialogTemplate();
    for (size_t length = 0; length < bytes.size(); ++length) {
        // A copy of exactly this length, so that a read past it is caught by
        // the address sanitizer rather than reading the rest of the original.
        std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        EXPECT_FALSE(ParseDialogTemplate(cut.data(), cut.size(), &parsed)) << "length " << length;
    }
}

// A one-control template without DS_SETFONT, built from its parts.
std::vector<BYTE> OneControl(const std::vector<BYTE>& classAndText, BYTE count = 1) {
    std::vector<BYTE> t = {0x00, 0x00, 0x00, 0x90, count, 1,    0,    2,
                           0,    3,    0,    4,    0,     0xFF, 0x05, 0x00,  // menu by ordinal
                           0x00, 'T',  'i',  't',  'e',   'l',  0x00};
    const std::vector<BYTE> control = {10, 0, 20, 0, 30, 0, 40, 0, 7, 0, 0, 0, 0, 0x50};
    t.insert(t.end(), control.begin(), control.end());
    t.insert(t.end(), classAndText.begin(), classAndText.end());
    t.push_back(2);  // two bytes of creation data, skipped
    t.push_back(0xAA);
    t.push_back(0xBB);
    return t;
}

TEST(DialogTemplate, OrdinalsAndStringsWhereTheLayoutAllowsEither) {
    // Class 0x85 (COMBOBOX), text by ordinal: the text reads as empty.
    std::vector<BYTE> t = OneControl({0x85, 0xFF, 0x34, 0x12});
    ASSERT_TRUE(ParseDialogTemplate(t.data(), t.size(), &parsed));
    EXPECT_EQ(parsed.pointSize, 0);
    EXPECT_STREQ(parsed.faceName, "");
    EXPECT_STREQ(parsed.caption, "Titel");
    EXPECT_STREQ(parsed.controls[0].className, "COMBOBOX");
    EXPECT_STREQ(parsed.controls[0].text, "");
    EXPECT_EQ(parsed.controls[0].id, 7);

    t = OneControl({0x86, 0x00});  // no class has the number 0x86
    EXPECT_FALSE(ParseDialogTemplate(t.data(), t.size(), &parsed));
}

TEST(DialogTemplate, OverlongStringsAreCutAndTooManyControlsRefused) {
    std::vector<BYTE> classAndText(100, 'k');  // a 100-character class name
    classAndText.push_back(0);
    classAndText.insert(classAndText.end(), 400, 't');
    classAndText.push_back(0);
    std::vector<BYTE> t = OneControl(classAndText);
    ASSERT_TRUE(ParseDialogTemplate(t.data(), t.size(), &parsed));
    EXPECT_EQ(std::string(parsed.controls[0].className), std::string(31, 'k'));
    EXPECT_EQ(std::string(parsed.controls[0].text), std::string(255, 't'));

    t = OneControl({0x80, 0x00}, host::tmpl::kMaxControls + 1);
    EXPECT_FALSE(ParseDialogTemplate(t.data(), t.size(), &parsed));
}

}  // namespace
