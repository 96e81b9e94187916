// The program driver: the start-up order, the main dialog, the end steps, the
// fatal message and the recovery point. The global state that the other parts
// share is defined in src/common; the driver fills it. Relies on the stub
// check and settings (stub.cpp), the catalogue, the file layer and the name
// services, the meter class and the main dialog.
//
// Subtle points:
// - The recovery point is armed in ProgramDriver's own frame, before
//   InitializeStub; every unwind that reaches it ends the program at once,
//   without the end steps. After an unwind this frame reads only the command
//   tail, which nothing changes between the arming and the unwind, so no
//   local of it needs to be volatile.
// - The exit code is 0 as long as a person sits in front of the program. In
//   automatic mode it tells whether every member was extracted: any way out
//   that no run has vouched for counts as a failure, and an unwind during
//   start-up (a damaged stub, a missing end record) says "damaged" - for
//   which the command line, not yet parsed then, is looked at after all.
//   A file in installer mode is always automatic (startup/setup.h).
// - Fatal messages during start-up have no owner: DialogHandle is 0 until the
//   dialog initialises.
// - The texts of this file are the program's own and stay in the Windows
//   character set (1252); the StubDamaged text must not depend on the
//   catalogue, since a damaged stub may not be able to expand it.
#include "startup/driver.h"

#include "common/crc32.h"
#include "common/driver_calls.h"
#include "common/exit_codes.h"
#include "common/globals.h"
#include "common/recovery.h"
#include "host/host.h"
#include "inflate/inflate.h"
#include "platform/dirs.h"
#include "platform/file.h"
#include "startup/catalogue.h"
#include "startup/setup.h"
#include "startup/stub.h"
#include "ui/dialog.h"
#include "ui/meter.h"

using namespace host;

char* StartupMessage;
uint16_t Skip3dControls;

namespace {

// "Kelvor Self-Extractor-Dateikopf ungültig. Mögliche Ursache: Fehlerhafter
// Datenträger oder Dateiübertragungsfehler." in UTF-8, the program's set.
const char kStubDamagedText[] =
    "Kelvor Self-Extractor-Dateikopf ung\xC3\xBCltig. M\xC3\xB6gliche Ursache: "
    "Fehlerhafter Datentr\xC3\xA4ger oder Datei\xC3\xBC"
    "bertragungsfehler.";

constexpr UINT kErrorMode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;  // 0x8001
constexpr WORD kWindows95Version = 0x5F03;  // 3.95, what Windows 95 tells 16-bit programs
constexpr int kModuleNameLimit = 261;       // GetModuleFileName's size for OwnPath
constexpr uint8_t kOverwriteMask = 0x02;    // OverwriteFlag is 0 or 2
constexpr UINT kFatalStyle = MB_ICONERROR;
constexpr UINT kLongNameQuestionStyle = MB_YESNO | MB_ICONQUESTION;  // 0x24
constexpr DWORD kTemplateBlockSize = 1024;                           // the dialog template's block

// MessageBuffer's own block; when it cannot be had, every message is
// formatted in this static one instead, so that no part writes through 0.
char FallbackMessageBuffer[kMessageBufferSize];
HGLOBAL MessageBlock;

void AllocateMessageBuffer() {
    MessageBlock = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, kMessageBufferSize);
    MessageBuffer = MessageBlock ? static_cast<char*>(GlobalLock(MessageBlock)) : nullptr;
    if (MessageBuffer == nullptr) {
        if (MessageBlock) GlobalFree(MessageBlock);
        MessageBlock = nullptr;
        MessageBuffer = FallbackMessageBuffer;
    }
}

void ReleaseMessageBuffer() {
    if (MessageBlock) {
        GlobalUnlock(MessageBlock);
        GlobalFree(MessageBlock);
        MessageBlock = nullptr;
    }
    MessageBuffer = nullptr;
}

void FillOwnPath(HINSTANCE instance) {
    // The module's name comes in the OEM character set, which the name
    // services want too; OwnPath ends in the Windows set.
    GetModuleFileName(instance, OwnPath, kModuleNameLimit);
    LongPathName(OwnPath, OwnPath);
    OemToAnsi(OwnPath, OwnPath);
}

// The dialog runs from a copy of the template in a block of its own.
void RunMainDialog(HINSTANCE instance) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kTemplateBlockSize);
    if (block == nullptr) return;  // no dialog, nothing reported: the end steps follow
    uint8_t* bytes = static_cast<uint8_t*>(GlobalLock(block));
    if (bytes != nullptr) {
        const uint8_t* dialogTemplate = reinterpret_cast<const uint8_t*>(CatalogueText(MsgDialogTemplate));
        for (int i = 0; i < kDialogTemplateSize; ++i) bytes[i] = dialogTemplate[i];
        DialogBoxIndirect(instance, block, nullptr, MainDialogProc);
        GlobalUnlock(block);
    }
    GlobalFree(block);
}

}  // namespace

[[noreturn]] void FatalMessage(const char* text) {
    MessageBox(DialogHandle, text, kProgramTitle, kFatalStyle);
    Throw(RecoveryPoint, kUnwindFailed);
}

[[noreturn]] void StubDamaged() { FatalMessage(kStubDamagedText); }

void SetStandardCursor(WORD id) { SetCursor(LoadCursor(nullptr, id)); }

int InitializeStub() {
    BuildCrcTable();

    int16_t handle = FileOpen(OwnPath, OpenReadOnly | OpenBinary);
    if (handle == -1) StubDamaged();
    ArchiveHandle = handle;

    if (StubRecord.StubCrc != 0) CheckStub(StubRecord.ArchiveOffset, StubRecord.StubCrc);

    WindowBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, kWindowBufferSize));
    InputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, kStageBufferSize));
    OutputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, kStageBufferSize));
    if (WindowBuffer == nullptr || InputBuffer == nullptr || OutputBuffer == nullptr) StubDamaged();

    ExpandCatalogue();
    ReadSettings();
    CheckEndRecord();
    return 1;
}

void ReleaseStub() {
    ReleaseDeflate64Window();  // allocated by the first Deflate64 member, if any
    if (WindowBuffer) {
        LocalFree(WindowBuffer);
        WindowBuffer = nullptr;
    }
    if (InputBuffer) {
        LocalFree(InputBuffer);
        InputBuffer = nullptr;
    }
    if (OutputBuffer) {
        LocalFree(OutputBuffer);
        OutputBuffer = nullptr;
    }
    if (ArchiveHandle != 0) {
        FileClose(ArchiveHandle);
        ArchiveHandle = 0;
    }
    if (OutputHandle != 0) {
        FileClose(OutputHandle);
        OutputHandle = 0;
    }
}

uint16_t ProgramDriver(HINSTANCE instance, char* commandTail) {
    SetErrorMode(kErrorMode);
    WORD version = static_cast<WORD>(GetVersion() & 0xFFFF);
    AllocateMessageBuffer();
    FillOwnPath(instance);
    AutoExitCode = kExitRunFailed;

    if (Catch(RecoveryPoint) != 0) {
        // Whatever unwound: the program ends here, at once.
        if (SetupMode()) {
            AbandonSetup();
            return kExitDamaged;
        }
        ParseCommandLine(commandTail);
        return AutoFlag ? kExitDamaged : 0;
    }

    InitializeStub();

    if (version == kWindows95Version) Skip3dControls = 1;
    uint16_t flags = StubRecord.Flags;
    if (flags & FlagUse3dControls) Register3dControls(instance);
    OverwriteFlag = static_cast<uint8_t>(flags & 0xFF) & kOverwriteMask;
    RegisterMeterClass(instance);

    if (StartupMessage != nullptr) {
        MessageBox(nullptr, StartupMessage, kProgramTitle, MB_OK);
        LocalFree(StartupMessage);
        StartupMessage = nullptr;
    }

    if (SetupMode())
        PrepareSetup(commandTail);  // the file's arguments are the command's
    else
        ParseCommandLine(commandTail);

    if (!HasLongNameSupport() && (flags & FlagWarnNoLongNames) != 0) {
        if (MessageBox(nullptr, CatalogueText(MsgNoLongNames), kProgramTitle, kLongNameQuestionStyle) !=
            IDYES)
            return AutoFlag ? kExitRunFailed : 0;  // no dialog and none of the end steps
    }

    if (!SetupMode() || MakeSetupFolder()) RunMainDialog(instance);

    Unregister3dControls(instance);
    ReleaseStub();
    if (SetupMode()) AutoExitCode = FinishSetup(AutoExitCode);
    ReleaseMessageBuffer();
    return AutoFlag ? AutoExitCode : 0;
}
