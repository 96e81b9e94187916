// Stand-ins for what the user interface calls in the start-up and the
// extraction: the catalogue's texts (in ANSI, as the catalogue holds them once
// expanded), a scriptable RunExtraction and the last path component. The
// globals are the shared layer's.
#include <cstring>

#include "common/catalogue_entries.h"
#include "common/globals.h"
#include "extract/targets.h"
#include "extract/walker.h"
#include "ui_fixture.h"

// Answers the user interface's calls with fixed texts and a run that a test scripts. A test puts a
// function in RunBody, and RunExtraction calls it between setting and clearing RunBusy, counting
// the call in RunCalls. The catalogue and path helpers keep no state.
std::function<uint16_t()> RunBody;
int RunCalls;

namespace {

// Texts with %s or %d are returned as they stand; filling them in is left to the caller. An entry
// not listed yields an empty string, not null.
const char* Entry(int entry) {
    switch (entry) {
        case MsgRunCancelled:
            return "Unzip-Vorgang abgebrochen";
        case MsgCommandFailed:
            return "Fehler beim Ausf\xC3\xBChren des Befehls %s";
        case MsgChangeFolderFailed:
            return "Fehler beim Wechseln in das \"Unzip-Verzeichnis\"";
        case MsgNoFolder:
            return "Kein Verzeichnis angegeben.";
        case MsgTempSuffix:
            return "\\TEMP";
        case MsgTempVariable:
            return "TEMP=";
        case MsgFilesExtracted:
            return "%d Dateien erfolgreich mit Unzip entpackt";
        case MsgPrompt:
            return "Klicken Sie auf \"Unzip\", um alle Dateien in %s in das angegebene Verzeichnis zu "
                   "entpacken.";
        case MsgArchiverName:
            return "Kelvor";
        case MsgExtensionsSection:
            return "Extensions";
        case MsgRunAfterLabel:
            return "Nach dem Unzip-Vorgang &ausf\xC3\xBChren: ";
        case MsgArchiverMissing:
            return "Kelvor nicht auf Ihrem System gefunden.\n\nKelvor ist ein Archivprogramm.";
        case MsgDecompressing:
            return "Dekomprimiere %s";
        case MsgHelp:
            // The literal is split after \xA4 because a hex escape takes in the hex digits that
            // follow, and the c of "che" is one.
            return "Zum Entpacken aller Dateien in %s klicken Sie auf die Schaltfl\xC3\xA4"
                   "che \"Unzip\". Die Dateien "
                   "werden in das bei \"Unzip-Verzeichnis\" angegebene Verzeichnis kopiert. Wenn dieses "
                   "Verzeichnis noch nicht vorhanden ist, wird es erstellt.\n\nSie k\xC3\xB6nnen diese Datei "
                   "auch "
                   "mit einem Standard ZIP-Programm, wie z.B. Kelvor oder PKUNZIP entpacken.";
        case MsgInfo:
            return "Kelvor Self-Extractor\n\nInformation";
        default:
            return "";
    }
}

}  // namespace

// The cast only fits the signature: the result points to a string literal, so callers must not
// write to it.
char* CatalogueText(int entry) { return const_cast<char*>(Entry(entry)); }

uint16_t RunExtraction() {
    ++RunCalls;
    RunBusy = 1;
    // With no RunBody set the run returns 0. RunBusy is already 1 here, so a body can observe the
    // busy state.
    const uint16_t result = RunBody ? RunBody() : 0;
    RunBusy = 0;
    return result;
}

// Returns a pointer into path, not a copy: "C:\ziel\neu.txt" gives "neu.txt", and a trailing
// separator gives an empty string. A separator in the first position is not counted.
char* LastPathComponent(char* path) {
    char* last = path;
    for (char* p = path; *p; ++p)
        if (p != path && (*p == '\\' || *p == '/')) last = p + 1;
    return last;
}

// The cast selects the char* overload; without it this function would call itself.
const char* LastPathComponent(const char* path) { return LastPathComponent(const_cast<char*>(path)); }
