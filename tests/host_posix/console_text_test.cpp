// What the Linux host prints for the program's texts: UTF-8, DOS paths as
// the Linux paths they stand for in the texts that name paths (and only
// there), and lines wrapped at blanks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/posix/terminal/console_text.h"

namespace {

using host::posix::ConsoleForm;
using host::posix::CutLine;
using host::posix::TextKind;
using host::posix::WrapLines;

TEST(ConsoleText, DosPathsAreShownAsLinuxPaths) {
    unsetenv("KELVORSFX_DRIVE_C");
    ASSERT_EQ(setenv("KELVORSFX_DRIVE_D", "/srv/d/", 1), 0);
    struct Case {
        const char* ansi;
        const char* shown;
    } cases[] = {
        {"C:\\TMP\\LIESMICH.TXT", "/TMP/LIESMICH.TXT"},                  // drive C is "/"
        {"d:\\Daten\\m\xC3\xA4rz.txt", "/srv/d/Daten/m\xC3\xA4rz.txt"},  // another drive's folder, UTF-8
        {"Fehler beim Schreiben von D:\\A B\\X.TXT. M\xC3\xB6gliche Ursache: voll.",
         "Fehler beim Schreiben von /srv/d/A B/X.TXT. M\xC3\xB6gliche Ursache: voll."},
        {"\"C:/Ziel\"", "\"/Ziel\""},                              // after a quote, with a slash
        {"/tmp/out\\docs\\guide.txt", "/tmp/out/docs/guide.txt"},  // a Linux folder joined the DOS way
        {"\\TEMP", "/TEMP"},
        {"Unzip-Verzeichnis: C:", "Unzip-Verzeichnis: C:"},  // no separator: no path
        {"AB:\\x", "AB:/x"},                                 // two letters are no drive
        {"C:name", "C:name"},                                // relative to a drive: left alone
        {"Zeile\r\nzwei", "Zeile\nzwei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ansi);
        EXPECT_EQ(ConsoleForm(c.ansi, TextKind::WithPaths), c.shown);
    }
    unsetenv("KELVORSFX_DRIVE_D");
}

TEST(ConsoleText, TextsAsStoredKeepTheirBackslashesAndDrives) {
    ASSERT_EQ(setenv("KELVORSFX_DRIVE_C", "/srv/c", 1), 0);
    EXPECT_EQ(ConsoleForm("Version 2\\3 (C:\\Programme)", TextKind::AsStored),
              "Version 2\\3 (C:\\Programme)");
    EXPECT_EQ(ConsoleForm("M\xC3\xA4rz\r\nC:\\", TextKind::AsStored), "M\xC3\xA4rz\nC:\\");  // no CR
    unsetenv("KELVORSFX_DRIVE_C");
}

TEST(ConsoleText, LinesWrapAtBlanksToTheWidth) {
    struct Case {
        const char* text;
        int columns;
        const char* wrapped;
    } cases[] = {
        {"Unzip-Vorgang abbrechen ?", 0, "Unzip-Vorgang abbrechen ?"},   // no width: as it is
        {"Unzip-Vorgang abbrechen ?", 25, "Unzip-Vorgang abbrechen ?"},  // fits exactly
        {"Unzip-Vorgang abbrechen ?", 24, "Unzip-Vorgang abbrechen\n?"},
        {"eins zwei drei vier", 9, "eins zwei\ndrei vier"},
        {"Schaltfl\xC3\xA4"
         "che Schaltfl\xC3\xA4"
         "che",
         25,
         "Schaltfl\xC3\xA4"
         "che Schaltfl\xC3\xA4"
         "che"},                                                          // umlauts count once
        {"a /ein/sehr/langer/pfad b", 8, "a\n/ein/sehr/langer/pfad\nb"},  // a long word stays whole
        {"eins zwei\n\ndrei vier", 6, "eins\nzwei\n\ndrei\nvier"},        // its own line breaks stay
        {"  einger\xC3\xBC"
         "ckt",
         20,
         "  einger\xC3\xBC"
         "ckt"},  // leading blanks stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WrapLines(c.text, c.columns), c.wrapped);
    }
}

TEST(ConsoleText, CutLineCountsCharacters) {
    EXPECT_EQ(CutLine("M\xC3\xA4rz 2026", 4), "M\xC3\xA4rz");
    EXPECT_EQ(CutLine("kurz", 10), "kurz");
    EXPECT_EQ(CutLine("kurz", 0), "kurz");
}

}  // namespace
