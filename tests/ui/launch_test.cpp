// Starting the configured command and the archiver, and the help text.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "common/globals.h"
#include "host/host.h"
#include "ui/launch.h"
#include "ui_fixture.h"

using namespace host;

namespace {

// Checks which command line reaches the system when the configured command or the archiver is
// started, and which message box appears when nothing starts. The fixture lays out programs and a
// WIN.INI under root_, and the tests then read the recorded programs and boxes. Boxes add up
// within a test, so later checks use index 1.
const char kNotFound[] = "Kelvor nicht auf Ihrem System gefunden.";

class Launch : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        DialogHandle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x77));  // any owner
        // An archiver on drive C:, and one under a name that is not Kelvor's.
        for (const char* folder : {"/c/KELVOR", "/c/PKZIP"})
            ASSERT_EQ(mkdir((root_ + folder).c_str(), 0700), 0);
        // PKUNZIP.EXE exists and is executable as well, so its refusal in the tests cannot come
        // from a missing file. Each temporary stream closes at the end of its statement, before
        // chmod runs.
        for (const char* program : {"/c/KELVOR/KELVOR.EXE", "/c/KELVOR/kelvor", "/c/PKZIP/PKUNZIP.EXE"}) {
            std::ofstream(root_ + program) << "#!/bin/sh\nexit 0\n";
            chmod((root_ + program).c_str(), 0700);
        }
    }
    // Each call rewrites the whole WIN.INI. Null leaves the zip entry out, while an empty string
    // writes "zip=" with no value; the tests cover both.
    void Associate(const char* value) {
        std::ofstream ini(root_ + "/win/WIN.INI");
        ini << "[Windows]\nload=\n[Extensions]\n";
        if (value) ini << "zip=" << value << "\n";
    }
};

TEST_F(Launch, RunCommandReportsARefusalWithTheCommand) {
    EXPECT_EQ(RunCommand("true"), 1);
    ASSERT_EQ(host::seam::StartedPrograms().size(), 1u);
    EXPECT_TRUE(Boxes().empty());

    host::seam::FailWinExec(true);
    EXPECT_EQ(RunCommand("NOTEPAD.EXE LIESMICH.TXT"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Fehler beim Ausf\xC3\xBChren des Befehls NOTEPAD.EXE LIESMICH.TXT");
    EXPECT_EQ(Boxes()[0].caption, "Kelvor Self-Extractor");
    EXPECT_EQ(Boxes()[0].style, MB_OK);
    EXPECT_EQ(Boxes()[0].owner, DialogHandle);

    const std::string longCommand(400, 'c');  // the message is cut, not overrun
    EXPECT_EQ(RunCommand(longCommand.c_str()), 0);
    // The text before the command takes 35 bytes, so 435 would be needed; 299 remain, with 264 of
    // the 400 letters.
    EXPECT_EQ(Boxes()[1].text.size(), 299u);
}

TEST_F(Launch, StartArchiverStartsOnlyKelvorWithTheOwnFile) {
    struct Case {
        const char* association;  // 0 = no entry
        bool shift;
        const char* started;  // 0 = entry 18 instead
    };
    // The started line is the association up to its first blank, followed by the own path: "
    // ^.ZIP" is dropped and " C:\SFX\ARCHIVE.EXE" takes its place.
    const Case cases[] = {
        {"C:\\KELVOR\\KELVOR.EXE ^.ZIP", false, "C:\\KELVOR\\KELVOR.EXE C:\\SFX\\ARCHIVE.EXE"},
        {"C:\\KELVOR\\kelvor", false, "C:\\KELVOR\\kelvor C:\\SFX\\ARCHIVE.EXE"},  // no blank, no extension
        {"C:\\KELVOR\\KELVOR.EXE ^.ZIP", true, nullptr},  // Shift held: WIN.INI is not read
        {"C:\\PKZIP\\PKUNZIP.EXE ^", false, nullptr},     // another archiver
        {"", false, nullptr},
        {nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.association ? c.association : "(none)");
        // The exact counts below need the records of the previous case gone. The Shift state is
        // set after the reset so that it holds for this case.
        host::seam::Reset();
        host::seam::SetShiftDown(c.shift);
        Associate(c.association);
        const uint16_t result = StartArchiver();
        if (c.started) {
            EXPECT_EQ(result, 1);
            ASSERT_EQ(host::seam::StartedPrograms().size(), 1u);
            EXPECT_EQ(host::seam::StartedPrograms()[0], c.started);
            EXPECT_TRUE(Boxes().empty());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(host::seam::StartedPrograms().empty());
            ASSERT_EQ(Boxes().size(), 1u);
            // Only the first sentence is compared, since the catalogue text goes on after it.
            EXPECT_EQ(Boxes()[0].text.compare(0, std::strlen(kNotFound), kNotFound), 0);
            EXPECT_EQ(Boxes()[0].style, MB_OK);
        }
    }
}

TEST_F(Launch, ArchiverThatCannotStartIsReportedAndLongLinesAreCut) {
    Associate("C:\\KELVOR\\KELVOR.EXE");
    host::seam::FailWinExec(true);
    EXPECT_EQ(StartArchiver(), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text,
              "Fehler beim Ausf\xC3\xBChren des Befehls C:\\KELVOR\\KELVOR.EXE C:\\SFX\\ARCHIVE.EXE");

    // A program part that leaves no room for the own path: the line is cut
    // at 261 characters instead of overrunning its buffer.
    const std::string program = "C:\\" + std::string(240, 'd') + "\\KELVOR.EXE";
    Associate(program.c_str());
    EXPECT_EQ(StartArchiver(), 0);
    ASSERT_EQ(Boxes().size(), 2u);
    // The program part has 254 characters and the own path with its blank 19, 273 together. The
    // cut at 261 leaves " C:\SFX" of the path. With the 35 bytes before it the message has 296, so
    // its own limit of 299 does not cut it further.
    const std::string expected = (program + " C:\\SFX\\ARCHIVE.EXE").substr(0, 261);
    EXPECT_EQ(Boxes()[1].text, "Fehler beim Ausf\xC3\xBChren des Befehls " + expected);
}

TEST_F(Launch, HelpNamesTheOwnFile) {
    ShowHelp();
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string& text = Boxes()[0].text;
    // The 53 characters reach just past the file name, which shows that the name stands there
    // without its folder.
    EXPECT_EQ(text.compare(0, 53, "Zum Entpacken aller Dateien in ARCHIVE.EXE klicken Si"), 0);
    EXPECT_NE(text.find("wie z.B. Kelvor oder PKUNZIP entpacken."), std::string::npos);
    EXPECT_EQ(Boxes()[0].style, MB_OK);
    EXPECT_EQ(Boxes()[0].owner, DialogHandle);

    // A name of 250 letters takes the help text well past 499 bytes, where it is cut.
    std::strcpy(OwnPath, ("C:\\" + std::string(250, 'h')).c_str());
    ShowHelp();
    EXPECT_EQ(Boxes()[1].text.size(), 499u);
}

}  // namespace
