/*
 * Answers the calls that an extraction run makes outside its own layer and keeps what they were
 * given in one record for the whole process. Fatal texts, progress texts and cursor ids are
 * appended in call order, and a fatal text also ends the run by a jump to its recovery point. The
 * progress text is built from the same catalogue that serves the run. Entries add up until Reset,
 * so a test with several runs calls it between them.
 */
#include "doubles.h"

#include <cstring>

#include "common/catalogue_entries.h"
#include "common/driver_calls.h"
#include "common/globals.h"
#include "common/recovery.h"
#include "extract/targets.h"
#include "host/host.h"

using namespace host;

namespace doubles {

// The static is built at the first call, and the reference stays good for the life of the process.
Record& Calls() {
    static Record record;
    return record;
}

// Assigning a fresh Record empties the three lists in place; references to their old elements end
// here.
void Reset() { Calls() = Record(); }

}  // namespace doubles

[[noreturn]] void FatalMessage(const char* text) {
    doubles::Calls().fatal.push_back(text);
    // Control does not come back from Throw, so the text has to be recorded first. RecoveryPoint
    // must have been set by the run before anything can fail.
    Throw(RecoveryPoint, kUnwindFailed);
}

void SetStandardCursor(WORD id) { doubles::Calls().cursors.push_back(id); }

// The catalogue's texts as they read after start-up (UTF-8).
char* CatalogueText(int entry) {
    // An entry without a case below yields an empty text, not a null pointer.
    const char* text = "";
    switch (entry) {
        case MsgDamagedZip:
            // A hex escape takes in every hex digit that follows it. The literal is therefore
            // split where the next letter is one, as the "d" here or the "b" further down.
            text =
                "ZIP ist besch\xC3\xA4"
                "digt oder wurde seit Erstellung der EXE Datei ver\xC3\xA4ndert";
            break;
        case MsgCancelQuestion:
            text = "Unzip-Vorgang abbrechen ?";
            break;
        case MsgFileInUse:
            text =
                "Datei %s wird vom System verwendet. Datei wird \xC3\xBC"
                "bersprungen ...";
            break;
        case MsgOverwriteQuestion:
            text =
                "Datei %s ist bereits vorhanden. \xC3\x9C"
                "berschreiben ?";
            break;
        case MsgNameTooLong:
            text = "Der Name eines Eintrags im ZIP-Archiv ist zu lang. Unzip-Vorgang wird abgebrochen.";
            break;
        case MsgCannotCreateOutput:
            text = "Ausgabe-Datei kann nicht erstellt werden: %s";
            break;
        case MsgUnsupportedMethod:
            text = "Nicht unterst\xC3\xBCtzte Kompressionsmethode";
            break;
        case MsgBadCrc:
            text =
                "ZIP besch\xC3\xA4"
                "digt: Datei %s: Fehlerhafte Pr\xC3\xBC"
                "fsumme %08lx (sollte %08lx sein). "
                "M\xC3\xB6gliche Ursache: Datei\xC3\xBC"
                "bertragungsfehler.";
            break;
        case MsgBadHeader:
            text =
                "Ung\xC3\xBCltiger ZIP-Dateikopf. M\xC3\xB6gliche Ursache: Datei\xC3\xBC"
                "bertragungsfehler.";
            break;
        case MsgCannotCreateFolder:
            text = "Konnte %s nicht erstellen - Unzip-Vorgang wird abgebrochen";
            break;
        case MsgDecompressing:
            text = "Dekomprimiere %s";
            break;
        case MsgWriteError:
            text = "Fehler beim Schreiben von %s. M\xC3\xB6gliche Ursache: Datentr\xC3\xA4ger voll.";
            break;
        case MsgReadError:
            text =
                "Fehler beim Lesen von %s. M\xC3\xB6gliche Ursache: Fehlerhafter Datentr\xC3\xA4ger oder "
                "Datei\xC3\xBC"
                "bertragungsfehler.";
            break;
        case MsgSeekError:
            text =
                "E/A-Fehler bei Datei. M\xC3\xB6gliche Ursache: Datei\xC3\xBC"
                "bertragungsfehler.";
            break;
        case MsgPathTooLong:
            text = "Der Zielpfad f\xC3\xBCr %s ist zu lang. Unzip-Vorgang wird abgebrochen.";
            break;
        default:
            break;
    }
    // The cast only fits the declared type: the texts are literals, so callers must neither write
    // to them nor free them.
    return const_cast<char*>(text);
}

void ShowProgressText() {
    char text[290];
    // wnsprintf cuts a text that is too long for the buffer and still terminates it. AnsiName must
    // hold the current member's name by now.
    wnsprintf(text, sizeof text, CatalogueText(MsgDecompressing), LastPathComponent(AnsiName));
    doubles::Calls().progress.push_back(text);
}
