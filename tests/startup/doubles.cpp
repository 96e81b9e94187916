#include "doubles.h"

#include <cstdio>
#include <cstring>

#include "common/exit_codes.h"
#include "common/globals.h"
#include "host/host.h"
#include "inflate/inflate.h"
#include "startup/catalogue.h"
#include "ui/dialog.h"
#include "ui/launch.h"
#include "ui/meter.h"

using namespace host;

namespace doubles {

const char kLongNameQuestion[] = "Lange Dateinamen fehlen. Trotzdem fortfahren?";
const char kDamagedZip[] =
    "ZIP ist besch\xC3\xA4"
    "digt oder wurde seit Erstellung der EXE Datei ver\xC3\xA4ndert";

Record& Calls() {
    static Record record;
    return record;
}

void ResetCalls() { Calls() = Record(); }

}  // namespace doubles

namespace {

// A Windows 3.x template with no controls (DS_SETFONT, 8 point "Helv"),
// padded to the size the driver copies.
unsigned char dialogTemplate[kDialogTemplateSize] = {
    0x40, 0x00, 0xC0, 0x80,                            // WS_POPUP | WS_CAPTION | DS_SETFONT
    0,                                                 // no controls
    10,   0,    10,   0,    100, 0,   50, 0, 0, 0, 0,  // menu, class, caption
    8,    0,    'H',  'e',  'l', 'v', 0,
};

char entryTexts[kCatalogueEntries][64];

}  // namespace

// The decoder is not linked here; the end steps release its Deflate64 window.
void ReleaseDeflate64Window() {}

void ExpandCatalogue() {
    doubles::Calls().catalogueExpansions++;
    doubles::Calls().events.push_back("catalogue");
}

bool CatalogueReady() { return doubles::Calls().catalogueExpansions > 0; }

char* CatalogueText(int entry) {
    switch (entry) {
        case MsgAutoKeyword:
            // Before the expansion the block holds nothing that could match.
            return const_cast<char*>(CatalogueReady() ? "AUTO" : "(not expanded)");
        case MsgNoLongNames:
            return const_cast<char*>(doubles::kLongNameQuestion);
        case MsgDamagedZip:
            return const_cast<char*>(doubles::kDamagedZip);
        case MsgDialogTemplate:
            return reinterpret_cast<char*>(dialogTemplate);
        default:
            std::snprintf(entryTexts[entry], sizeof entryTexts[entry], "entry %d", entry);
            return entryTexts[entry];
    }
}

void RegisterMeterClass(HINSTANCE) {
    doubles::Record& r = doubles::Calls();
    r.meterRegistrations++;
    r.events.push_back("meter");
    r.overwriteFlag = OverwriteFlag;
    r.autoFlag = AutoFlag;
    // Every part formats its messages here; it must take a full text.
    if (MessageBuffer != nullptr) {
        std::memset(MessageBuffer, 'm', kMessageBufferSize - 1);
        MessageBuffer[kMessageBufferSize - 1] = '\0';
        r.messageBufferUsable = true;
    }
}

uint16_t doubles::DialogVerdict = kExitAllExtracted;

BOOL MainDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        AutoExitCode = doubles::DialogVerdict;
        doubles::Calls().dialogsShown++;
        doubles::Calls().events.push_back("dialog");
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

// The installer mode's report of a command that would not start, as the
// launcher gives it: a box with the command line.
void ReportCommandFailed(const char* commandLine) {
    MessageBox(DialogHandle, commandLine, kProgramTitle, MB_OK);
}
