// The installer mode's steps around the main dialog (setup.h). The dialog
// runs as in automatic mode, into the folder made here; this file starts the
// command afterwards and cleans up, whatever the run's outcome.
//
// Subtle points:
// - The command runs only when every member was extracted: a setup program
//   missing some of its files is not started, and the stub's own code (1
//   failed or cancelled, 2 damaged, 3 members skipped) is the result.
// - The command's exit code has 32 bits on Windows (an installer's 3010,
//   "restart required", among them), more than the driver's 16-bit result
//   carries; it is kept here and handed to the entry by ProgramExitCode.
// - The dialog turns the target folder into the Windows character set and
//   back before the run; a folder whose name does not survive that trip
//   would be another folder, so it is not used.
// - The dialog is gone when the command starts: no box may name it as owner.
#include "startup/setup.h"

#include "common/catalogue_entries.h"
#include "common/exit_codes.h"
#include "common/globals.h"
#include "common/stub_record.h"
#include "host/host.h"
#include "startup/driver.h"
#include "ui/launch.h"

using namespace host;

namespace {

constexpr int kTailSize = 128;  // the longest command tail and its terminator
constexpr int kSetupCommandSize = kCommandTextSize + 1 + kTailSize;
constexpr UINT kFatalStyle = MB_ICONERROR;

char SetupCommand[kSetupCommandSize];  // Windows character set
char SetupFolder[kPathBufferSize];     // OEM; empty until made and after removal
uint8_t CommandRan;
DWORD CommandExitCode;

bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

void RemoveSetupFolder() {
    if (SetupFolder[0] == '\0') return;
    RemoveFolderTree(SetupFolder);  // what stays is reported by the host; the run's result stands
    SetupFolder[0] = '\0';
}

}  // namespace

bool SetupMode() { return (StubRecord.Flags & FlagSetupMode) != 0; }

void PrepareSetup(const char* commandTail) {
    AutoFlag = 1;
    OverwriteFlag = static_cast<uint8_t>(FlagOverwrite);
    wnsprintf(SetupCommand, sizeof SetupCommand, *commandTail ? "%s %s" : "%s", CommandText, commandTail);
    OemToAnsi(SetupCommand, SetupCommand);
    CommandText[0] = '\0';
}

bool MakeSetupFolder() {
    char folder[kPathBufferSize];
    char trip[kPathBufferSize];
    if (CreateFreshTempFolder(folder, sizeof folder)) {
        OemToAnsi(folder, trip);
        AnsiToOem(trip, trip);
        if (SameText(folder, trip)) {
            lstrcpy(SetupFolder, folder);
            lstrcpy(TargetFolder, folder);
            return true;
        }
        RemoveFolderTree(folder);
    }
    // "Konnte %s nicht erstellen": the folder of temporary files is meant.
    wnsprintf(MessageBuffer, kMessageBufferSize, CatalogueText(MsgCannotCreateFolder),
              CatalogueText(MsgTempSuffix) + 1);
    MessageBox(nullptr, MessageBuffer, kProgramTitle, kFatalStyle);
    return false;
}

uint16_t FinishSetup(uint16_t runCode) {
    if (SetupFolder[0] == '\0') return runCode;
    DialogHandle = nullptr;
    if (runCode == kExitAllExtracted) {
        DWORD exitCode = 0;
        if (RunAndWait(SetupFolder, SetupCommand, &exitCode)) {
            CommandRan = 1;
            CommandExitCode = exitCode;
        } else {
            ReportCommandFailed(SetupCommand);
            runCode = kExitRunFailed;
        }
    }
    RemoveSetupFolder();
    return runCode;
}

void AbandonSetup() { RemoveSetupFolder(); }

uint32_t ProgramExitCode(uint16_t driverResult) { return CommandRan ? CommandExitCode : driverResult & 0xFF; }
