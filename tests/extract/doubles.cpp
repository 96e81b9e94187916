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

Record& Calls() {
    static Record record;
    return record;
}

void Reset() { Calls() = Record(); }

std::string Utf8(const char* ansi) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(ansi); *p; ++p) {
        // The catalogue's umlauts are Latin-1 in 1252 too.
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else {
            out += static_cast<char>(0xC0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

}  // namespace doubles

[[noreturn]] void FatalMessage(const char* text) {
    doubles::Calls().fatal.push_back(doubles::Utf8(text));
    Throw(RecoveryPoint, kUnwindFailed);
}

void SetStandardCursor(WORD id) { doubles::Calls().cursors.push_back(id); }

// The catalogue's texts as they read after start-up (Windows character set).
char* CatalogueText(int entry) {
    const char* text = "";
    switch (entry) {
        case MsgDamagedZip:
            text =
                "ZIP ist besch\xE4"
                "digt oder wurde seit Erstellung der EXE Datei ver\xE4ndert";
            break;
        case MsgCancelQuestion:
            text = "Unzip-Vorgang abbrechen ?";
            break;
        case MsgFileInUse:
            text =
                "Datei %s wird vom System verwendet. Datei wird \xFC"
                "bersprungen ...";
            break;
        case MsgOverwriteQuestion:
            text =
                "Datei %s ist bereits vorhanden. \xDC"
                "berschreiben ?";
            break;
        case MsgNameTooLong:
            text = "Der Name eines Eintrags im ZIP-Archiv ist zu lang. Unzip-Vorgang wird abgebrochen.";
            break;
        case MsgCannotCreateOutput:
            text = "Ausgabe-Datei kann nicht erstellt werden: %s";
            break;
        case MsgUnsupportedMethod:
            text = "Nicht unterst\xFCtzte Kompressionsmethode";
            break;
        case MsgBadCrc:
            text =
                "ZIP besch\xE4"
                "digt: Datei %s: Fehlerhafte Pr\xFC"
                "fsumme %08lx (sollte %08lx sein). "
                "M\xF6gliche Ursache: Datei\xFC"
                "bertragungsfehler.";
            break;
        case MsgBadHeader:
            text =
                "Ung\xFCltiger ZIP-Dateikopf. M\xF6gliche Ursache: Datei\xFC"
                "bertragungsfehler.";
            break;
        case MsgCannotCreateFolder:
            text = "Konnte %s nicht erstellen - Unzip-Vorgang wird abgebrochen";
            break;
        case MsgDecompressing:
            text = "Dekomprimiere %s";
            break;
        case MsgWriteError:
            text = "Fehler beim Schreiben von %s. M\xF6gliche Ursache: Datentr\xE4ger voll.";
            break;
        case MsgReadError:
            text =
                "Fehler beim Lesen von %s. M\xF6gliche Ursache: Fehlerhafter Datentr\xE4ger oder "
                "Datei\xFC"
                "bertragungsfehler.";
            break;
        case MsgSeekError:
            text =
                "E/A-Fehler bei Datei. M\xF6gliche Ursache: Datei\xFC"
                "bertragungsfehler.";
            break;
        case MsgPathTooLong:
            text = "Der Zielpfad f\xFCr %s ist zu lang. Unzip-Vorgang wird abgebrochen.";
            break;
        default:
            break;
    }
    return const_cast<char*>(text);
}

void ShowProgressText() {
    char text[290];
    wnsprintf(text, sizeof text, CatalogueText(MsgDecompressing), LastPathComponent(AnsiName));
    doubles::Calls().progress.push_back(doubles::Utf8(text));
}
