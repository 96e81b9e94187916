// Starting programs and the help text: RunCommand starts a command line and
// says so when Windows refuses it; StartArchiver starts the archiver that
// WIN.INI associates with "zip" and hands it the self-extractor's own file;
// ShowHelp shows the help text for the own file.
//
// Relies on WinExec, GetProfileString and GetKeyState of the platform and on
// the short path service. Subtle: the archiver is started only when the
// association names the Kelvor archiver itself (its program's file name,
// without extension, is "Kelvor" in any case): the button promises Kelvor,
// and the message for every other case says that Kelvor was not found.
// Holding Shift skips WIN.INI, so the message can be seen on purpose.
#include "ui/launch.h"

#include "common/catalogue_entries.h"
#include "common/driver_calls.h"
#include "common/globals.h"
#include "extract/targets.h"
#include "host/host.h"
#include "platform/dirs.h"

using namespace host;

namespace {

constexpr UINT kFirstSuccessCode = 32;  // WinExec answers 0..31 for failure
constexpr int kFailureTextSize = 300;
constexpr int kHelpTextSize = 500;
constexpr int kCommandLineSize = 262;  // association value and the command built from it
constexpr int kProfileLimit = 261;     // GetProfileString's size, terminator included
constexpr short kKeyDownBit = short(0x8000);
const char kZipKey[] = "zip";

bool IsKelvor(const char* program) {
    char name[kCommandLineSize];
    const char* last = LastPathComponent(program);
    int length = 0;
    for (; last[length] && length + 1 < kCommandLineSize; ++length) name[length] = last[length];
    name[length] = '\0';
    // The file's extension (".EXE") is not part of the program's name.
    for (int i = length - 1; i > 0; --i) {
        if (name[i] == '.') {
            name[i] = '\0';
            break;
        }
    }
    return lstrcmpi(CatalogueText(MsgArchiverName), name) == 0;
}

}  // namespace

uint16_t RunCommand(const char* commandLine) {
    if (WinExec(commandLine, SW_SHOWNORMAL) >= kFirstSuccessCode) return 1;
    ReportCommandFailed(commandLine);
    return 0;
}

void ReportCommandFailed(const char* commandLine) {
    char text[kFailureTextSize];
    wnsprintf(text, sizeof text, CatalogueText(MsgCommandFailed), commandLine);
    MessageBox(DialogHandle, text, kProgramTitle, MB_OK);
}

uint16_t StartArchiver() {
    char association[kCommandLineSize];
    if (!(GetKeyState(VK_SHIFT) & kKeyDownBit) &&
        GetProfileString(CatalogueText(MsgExtensionsSection), kZipKey, "", association, kProfileLimit) != 0) {
        // The program part ends at the first blank; its arguments are replaced.
        int split = 0;
        while (association[split] && association[split] != ' ') ++split;
        association[split] = '\0';
        if (IsKelvor(association)) {
            char shortPath[kPathBufferSize];
            ShortPathName(shortPath, OwnPath);
            char commandLine[kCommandLineSize];
            wnsprintf(commandLine, sizeof commandLine, "%s %s", association, shortPath);
            return RunCommand(commandLine);
        }
    }
    MessageBox(DialogHandle, CatalogueText(MsgArchiverMissing), kProgramTitle, MB_OK);
    return 0;
}

void ShowHelp() {
    char text[kHelpTextSize];
    wnsprintf(text, sizeof text, CatalogueText(MsgHelp), LastPathComponent(OwnPath));
    MessageBox(DialogHandle, text, kProgramTitle, MB_OK);
}
