// The catalogue as the program sees it after start-up: every text as its
// source reads, in UTF-8 byte for byte; the dialog template unconverted and
// equal to the dialog's table; zeros behind the expanded data.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/seams.h"
#include "startup/catalogue.h"
#include "support/dialog_template.h"

// FatalMessage in memory_stages.cpp stores its text in FatalShown and then jumps here with the
// value 2. A test that provokes a fatal end must therefore have called setjmp on this buffer
// first, in a function that is still running; a jump through a buffer never set is undefined.
extern std::jmp_buf FatalUnwind;
extern std::string FatalShown;

namespace {

// The texts of catalogue_texts.txt, unescaped: UTF-8, as the program holds them.
std::vector<std::string> SourceTexts() {
    // If the file cannot be opened, the loop below never runs and the list stays empty, which the
    // count check in the first test reports.
    std::ifstream file(CATALOGUE_TEXTS);
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(file, line)) {
        // The text starts at the first blank followed by a quote. What stands before it is not
        // read, so a text's entry number is its place among the accepted lines, and reordering the
        // file renumbers the entries.
        size_t open = line.find(" \"");
        if (line.empty() || line[0] == '#' || open == std::string::npos) continue;
        std::string text;
        for (size_t i = open + 2; i + 1 < line.size(); i++) {
            // Stepping over the backslash first makes an escaped backslash followed by n come out
            // as those two characters, not as a line feed.
            if (line[i] == '\\') {
                i++;
                text += line[i] == 'n' ? '\n' : line[i];
            } else {
                text += line[i];
            }
        }
        texts.push_back(text);
    }
    return texts;
}

class Catalogue : public testing::Test {
protected:
    // Runs once before the first test of the suite, so its tests share one expanded block and must
    // only read it.
    static void SetUpTestSuite() { ExpandCatalogue(); }
};

TEST_F(Catalogue, EveryTextReadsAsItsSourceInUtf8) {
    std::vector<std::string> texts = SourceTexts();
    // The template is the entry behind the last text and has no line in the source file, so its
    // number equals the count of texts. The check must end the test on a mismatch, because the
    // loop indexes texts by entry number.
    ASSERT_EQ(texts.size(), size_t(MsgDialogTemplate));
    for (int entry = 0; entry < MsgDialogTemplate; entry++)
        EXPECT_EQ(std::string(CatalogueText(entry)), texts[entry]) << "entry " << entry;
    // Each entry starts right behind the terminator of the one before.
    for (int entry = 1; entry <= MsgDialogTemplate; entry++)
        EXPECT_EQ(CatalogueText(entry), CatalogueText(entry - 1) + strlen(CatalogueText(entry - 1)) + 1);
}

// The texts as the user reads them, byte for byte in the Windows code page,
// blanks included (before "?" in entries 2 and 7, at the end of entry 16).
// Entry 18 is fixed only up to the blank line before its description.
TEST_F(Catalogue, QuotedTextsReadByteForByte) {
    struct Case {
        int entry;
        const char* text;
    };
    // Some literals are split because a hex escape swallows every hex digit that follows: \xBC
    // directly before a "b" would be read as one longer escape. Before a letter such as "h" no
    // split is needed.
    const Case cases[] = {
        {MsgSetup, "Setup"},
        {MsgAutoKeyword, "AUTO"},
        {MsgCancelQuestion, "Unzip-Vorgang abbrechen ?"},
        {MsgFileInUse,
         "Datei %s wird vom System verwendet. Datei wird \xC3\xBC"
         "bersprungen ..."},
        {MsgRunCancelled, "Unzip-Vorgang abgebrochen"},
        {MsgCommandFailed, "Fehler beim Ausf\xC3\xBChren des Befehls %s"},
        {MsgChangeFolderFailed, "Fehler beim Wechseln in das \"Unzip-Verzeichnis\""},
        {MsgOverwriteQuestion,
         "Datei %s ist bereits vorhanden. \xC3\x9C"
         "berschreiben ?"},
        {MsgNoFolder, "Kein Verzeichnis angegeben."},
        {MsgTempSuffix, "\\TEMP"},
        {MsgNoLongNames,
         "Diese Datei sollte nur unter Windows 95 oder einem System mit kompatibler Unterst\xC3\xBCtzung "
         "f\xC3\xBCr "
         "lange Dateinamen (LDN) verwendet werden.\nUnter der Version von Windows, die gerade l\xC3\xA4uft "
         "werden LDN wahrscheinlich abgeschnitten. Als Folge k\xC3\xB6nnten sp\xC3\xA4ter Probleme "
         "auftreten.\n\nTrotzdem fortfahren?"},
        {MsgTempVariable, "TEMP="},
        {MsgFilesExtracted, "%d Dateien erfolgreich mit Unzip entpackt"},
        {MsgPrompt,
         "Klicken Sie auf \"Unzip\", um alle Dateien in %s in das angegebene Verzeichnis zu entpacken."},
        {MsgArchiverName, "Kelvor"},
        {MsgExtensionsSection, "Extensions"},
        {MsgRunAfterLabel, "Nach dem Unzip-Vorgang &ausf\xC3\xBChren: "},
        {MsgArchiverMissing, "Kelvor nicht auf Ihrem System gefunden.\n\n"},
        {MsgCannotCreateOutput, "Ausgabe-Datei kann nicht erstellt werden: %s"},
        {MsgUnsupportedMethod, "Nicht unterst\xC3\xBCtzte Kompressionsmethode"},
        {MsgBadCrc,
         "ZIP besch\xC3\xA4"
         "digt: Datei %s: Fehlerhafte Pr\xC3\xBC"
         "fsumme %08lx (sollte %08lx sein). M\xC3\xB6gliche Ursache: Datei\xC3\xBC"
         "bertragungsfehler."},
        {MsgBadHeader,
         "Ung\xC3\xBCltiger ZIP-Dateikopf. M\xC3\xB6gliche Ursache: Datei\xC3\xBC"
         "bertragungsfehler."},
        {MsgCannotCreateFolder, "Konnte %s nicht erstellen - Unzip-Vorgang wird abgebrochen"},
        {MsgBadCommandLine, "Fehler bei der Verzeichnisangabe in der Befehlszeile."},
        {MsgDecompressing, "Dekomprimiere %s"},
        {MsgWriteError, "Fehler beim Schreiben von %s. M\xC3\xB6gliche Ursache: Datentr\xC3\xA4ger voll."},
        {MsgReadError,
         "Fehler beim Lesen von %s. M\xC3\xB6gliche Ursache: Fehlerhafter Datentr\xC3\xA4ger oder "
         "Datei\xC3\xBC"
         "bertragungsfehler."},
        {MsgSeekError,
         "E/A-Fehler bei Datei. M\xC3\xB6gliche Ursache: Datei\xC3\xBC"
         "bertragungsfehler."},
        {MsgHelp,
         "Zum Entpacken aller Dateien in %s klicken Sie auf die Schaltfl\xC3\xA4"
         "che \"Unzip\". Die Dateien werden in das bei \"Unzip-Verzeichnis\" angegebene Verzeichnis kopiert. "
         "Wenn dieses Verzeichnis noch nicht vorhanden ist, wird es erstellt.\n\nSie k\xC3\xB6nnen diese "
         "Datei "
         "auch mit einem Standard ZIP-Programm, wie z.B. Kelvor oder PKUNZIP entpacken."},
        {MsgDamagedZip,
         "ZIP ist besch\xC3\xA4"
         "digt oder wurde seit Erstellung der EXE Datei ver\xC3\xA4ndert"},
    };
    for (const Case& c : cases) {
        std::string shown = CatalogueText(c.entry);
        // Cuts the entry to the length of the expected text, so whatever follows may differ. An
        // entry shorter than that stays as it is and fails the comparison.
        if (c.entry == MsgArchiverMissing) shown = shown.substr(0, strlen(c.text));
        EXPECT_EQ(shown, c.text) << "entry " << c.entry;
    }
}

// Each fragment may stand anywhere in its entry. In Windows-1252 a small u umlaut would be the
// single byte 0xFC, so strstr would not find the two-byte form.
TEST_F(Catalogue, UmlautsAreStoredInUtf8) {
    struct Case {
        int entry;
        const char* part;
    };
    const Case cases[] = {
        {MsgFileInUse,
         "wird \xC3\xBC"
         "bersprungen"},
        {MsgCommandFailed, "beim Ausf\xC3\xBChren"},
        {MsgNoLongNames, "Unterst\xC3\xBCtzung f\xC3\xBCr lange"},
        {MsgNoLongNames, "l\xC3\xA4uft"},
        {MsgNoLongNames, "k\xC3\xB6nnten sp\xC3\xA4ter"},
        {MsgUnsupportedMethod, "Nicht unterst\xC3\xBCtzte"},
        {MsgBadCrc,
         "besch\xC3\xA4"
         "digt"},
        {MsgBadCrc,
         "Pr\xC3\xBC"
         "fsumme"},
        {MsgBadCrc,
         "M\xC3\xB6gliche Ursache: Datei\xC3\xBC"
         "bertragungsfehler."},
        {MsgBadHeader, "Ung\xC3\xBCltiger ZIP-Dateikopf"},
        {MsgOverwriteQuestion,
         "\xC3\x9C"
         "berschreiben ?"},
    };
    for (const Case& c : cases)
        EXPECT_NE(strstr(CatalogueText(c.entry), c.part), nullptr) << "entry " << c.entry << ": " << c.part;
}

TEST_F(Catalogue, DialogTemplateIsTheDialogTableUnconverted) {
    std::vector<uint8_t> expected = test::MainDialogTemplate();  // from the dialog's table
    ASSERT_EQ(expected.size(), size_t(kDialogTemplateSize));
    // The template is binary and can hold zero bytes, so CatalogueText serves only for its address
    // and the length comes from kDialogTemplateSize.
    const auto* stored = reinterpret_cast<const uint8_t*>(CatalogueText(MsgDialogTemplate));
    EXPECT_EQ(std::vector<uint8_t>(stored, stored + kDialogTemplateSize), expected);
}

TEST_F(Catalogue, BytesBehindTheExpandedDataStayZero) {
    const char* block = CatalogueText(0);
    const char* end = CatalogueText(MsgDialogTemplate) + kDialogTemplateSize;
    // Without this stop, an end beyond the block would leave the loop with nothing to visit and
    // the test would pass unchecked.
    ASSERT_LE(end - block, kCatalogueBlockSize);
    for (const char* p = end; p < block + kCatalogueBlockSize; p++)
        ASSERT_EQ(*p, 0) << "offset " << p - block;
}

TEST(CatalogueBlock, MissingBlockIsAFatalStubDamage) {
    host::seam::Reset();
    host::seam::FailAllocation(1);
    // The direct call yields 0 and enters the branch; the jump out of the fatal routine comes back
    // here with 2 and skips it. The jump runs no destructors, so no object that needs one may be
    // alive in the branch while ExpandCatalogue runs.
    if (setjmp(FatalUnwind) == 0) {
        ExpandCatalogue();
        ADD_FAILURE() << "ExpandCatalogue returned without its block";
    }
    // Reached on both routes, since ADD_FAILURE records the failure without leaving the test, so
    // the seam's settings do not carry over into later tests.
    host::seam::Reset();
    // StubDamaged passes this text to FatalMessage, so a fatal end through another message fails
    // here.
    EXPECT_EQ(FatalShown, "stub damaged");
}

}  // namespace
