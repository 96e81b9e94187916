// The main dialog: WM_INITDIALOG fills in the prompt, caption, target folder
// and the run-after option; "&Unzip" runs one extraction and reports it;
// the other buttons show the help and information texts or start the
// archiver; the one-shot timer decides whether the meter replaces the status
// line during a run. The progress text of the status line lives here too.
//
// Relies on the driver's globals (settings, flags, OwnPath), the extraction
// run and its counters, the meter's messages, and the directory services.
// Subtle: the folder is ANSI while the dialog shows it and OEM from the
// moment "&Unzip" reads it back, because the target paths are built in OEM.
// The timer's decision waits while a message box of the run is open over the
// dialog (GetLastActivePopup), so a prompt that the user answers slowly does
// not count as progress time. Every text is formatted with a capacity, so a
// long file name cuts the text instead of running past its buffer.
#include "ui/dialog.h"

#include "common/catalogue_entries.h"
#include "common/driver_calls.h"
#include "common/exit_codes.h"
#include "common/globals.h"
#include "common/stub_record.h"
#include "extract/progress_calls.h"
#include "extract/targets.h"
#include "extract/walker.h"
#include "host/host.h"
#include "platform/dirs.h"
#include "ui/controls.h"
#include "ui/launch.h"

using namespace host;

uint16_t MeterTimer;
char RunAfterLabel[100];

namespace {

constexpr int kWorkBufferSize = 300;                // prompt, caption and result texts
constexpr int kProgressTextSize = 290;              // the status line's progress text
constexpr int kFolderCharacters = 260;              // the most the folder field holds and "&Unzip" reads back
constexpr WPARAM kFolderLimit = kFolderCharacters;  // what the user may type into the field
constexpr int kFolderReadSize = kFolderCharacters + 1;  // GetDlgItemText's limit, terminator included
constexpr UINT kWindowsDirectorySize = 251;             // leaves room for "\TEMP" behind it
constexpr int kShortCommandLength = 10;                 // longer commands get a line of their own
constexpr int kResultEnd = 1;                           // EndDialog's value; the driver does not look at it
constexpr char kQuote = '"';

// Copies at most capacity - 1 characters and terminates.
void CopyBounded(char* target, int capacity, const char* source) {
    int i = 0;
    for (; source[i] && i + 1 < capacity; ++i) target[i] = source[i];
    target[i] = '\0';
}

void AppendBounded(char* target, int capacity, const char* source) {
    const int length = lstrlen(target);
    if (length < capacity) CopyBounded(target + length, capacity - length, source);
}

// The first environment string that starts with "TEMP=" (case significant),
// its value copied into TargetFolder as it stands.
void FolderFromEnvironment() {
    const char* key = CatalogueText(MsgTempVariable);
    const int keyLength = lstrlen(key);
    for (const char* entry = GetDOSEnvironment(); entry && *entry; entry += lstrlen(entry) + 1) {
        int i = 0;
        while (i < keyLength && entry[i] == key[i]) ++i;
        if (i == keyLength) {
            CopyBounded(TargetFolder, kPathBufferSize, entry + keyLength);
            return;
        }
    }
}

void ChooseTargetFolder(HWND dialog) {
    if (TargetFolder[0] != '\0')
        OemToAnsi(TargetFolder, TargetFolder);
    else
        FolderFromEnvironment();
    if (TargetFolder[0] == '\0') {
        GetWindowsDirectory(TargetFolder, kWindowsDirectorySize);
        AppendBounded(TargetFolder, kPathBufferSize, CatalogueText(MsgTempSuffix));
    }
    // "&Unzip" reads back no more than the field's limit: a longer folder is
    // cut here (in bytes, at a character boundary), so that the run goes
    // where the field says.
    TargetFolder[Utf8CutLength(TargetFolder, kFolderCharacters)] = '\0';
    SetDlgItemText(dialog, IDC_FOLDER, TargetFolder);
}

// A folder pasted with the quotes that Explorer's "Copy as path" puts around
// it, or given so after /AUTO or in the settings, names the folder between
// them: no Windows name can hold a double quote. One pair is dropped.
void DropSurroundingQuotes(char* folder) {
    const int length = lstrlen(folder);
    if (length < 2 || folder[0] != kQuote || folder[length - 1] != kQuote) return;
    for (int i = 0; i + 2 < length; ++i) folder[i] = folder[i + 1];
    folder[length - 2] = '\0';
}

void ShowRunAfterOption(HWND dialog) {
    if (CommandText[0] == '\0') {
        ShowWindow(GetDlgItem(dialog, IDC_RUNAFTER), SW_HIDE);
        return;
    }
    OemToAnsi(CommandText, CommandText);
    SendDlgItemMessage(dialog, IDC_RUNAFTER, BM_SETCHECK, 1, 0);
    CopyBounded(RunAfterLabel, sizeof RunAfterLabel, CatalogueText(MsgRunAfterLabel));
    if (lstrlen(CommandText) > kShortCommandLength)
        SetDlgItemText(dialog, IDC_COMMANDTEXT, CommandText);
    else
        AppendBounded(RunAfterLabel, sizeof RunAfterLabel, CommandText);
    SetDlgItemText(dialog, IDC_RUNAFTER, RunAfterLabel);
}

BOOL OnInitDialog(HWND dialog) {
    // Centre on the screen (signed 16-bit arithmetic, as the platform's).
    RECT rect;
    GetWindowRect(dialog, &rect);
    const int16_t x = static_cast<int16_t>(
        static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2);
    const int16_t y = static_cast<int16_t>(
        static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2);
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    // The overwrite box from the flag, the meter hidden until a run shows it,
    // and no run busy yet.
    SendDlgItemMessage(dialog, IDC_OVERWRITE, BM_SETCHECK, OverwriteFlag, 0);
    if (HWND meter = GetDlgItem(dialog, IDC_METER)) ShowWindow(meter, SW_HIDE);
    RunBusy = 0;
    // The own path in its long form.
    char work[kWorkBufferSize];
    CopyBounded(work, sizeof work, OwnPath);
    AnsiToOem(work, work);
    LongPathName(OwnPath, work);
    OemToAnsi(OwnPath, OwnPath);
    // The prompt and the caption name the own file; the folder field takes
    // no more than "&Unzip" reads back.
    const char* ownName = LastPathComponent(OwnPath);
    wnsprintf(work, sizeof work, CatalogueText(MsgPrompt), ownName);
    SetDlgItemText(dialog, IDC_PROMPT, work);
    wnsprintf(work, sizeof work, "%s [%s]", kProgramTitle, ownName);
    SetWindowText(dialog, work);
    SendDlgItemMessage(dialog, IDC_FOLDER, EM_LIMITTEXT, kFolderLimit, 0);
    // The target folder, the dialog as the owner of every later box, the
    // run-after option and the banner on the status line.
    ChooseTargetFolder(dialog);
    DialogHandle = dialog;
    ShowRunAfterOption(dialog);
    SetDlgItemText(dialog, IDC_STATUS, BannerText);
    // In automatic mode the dialog presses "&Unzip" itself.
    if (AutoFlag) PostMessage(dialog, WM_COMMAND, IDOK, 0);
    return TRUE;
}

// Meter hidden at position 0 of its range, and the timer that decides later
// whether to show it; without a timer the meter is shown at once.
void PrepareMeter(HWND dialog) {
    MeterShown = 0;
    HWND meter = GetDlgItem(dialog, IDC_METER);
    if (!meter) return;
    SendMessage(meter, MTR_SETPOS, 0, 0);
    SendMessage(meter, MTR_SETRANGE, kMeterRange, 0);
    MeterTimer = static_cast<uint16_t>(SetTimer(dialog, IDT_METER, kMeterTimerPeriod, nullptr));
    if (MeterTimer == 0) {
        if (HWND status = GetDlgItem(dialog, IDC_STATUS)) ShowWindow(status, SW_HIDE);
        ShowWindow(meter, SW_SHOW);
        MeterShown = 1;
    }
}

void FinishMeter(HWND dialog) {
    SendDlgItemMessage(dialog, IDC_METER, MTR_SETPOS, kMeterRange, 0);
    InvalidateRect(dialog, nullptr, FALSE);
    HWND meter = GetDlgItem(dialog, IDC_METER);
    if (meter && MeterShown) {
        ShowWindow(meter, SW_HIDE);
        // The status line comes back, so that the result can be read there.
        if (HWND status = GetDlgItem(dialog, IDC_STATUS)) ShowWindow(status, SW_SHOW);
    }
    InvalidateRect(dialog, nullptr, FALSE);
    if (MeterTimer) KillTimer(dialog, IDT_METER);
    MeterTimer = 0;
}

// What an automatic run ends the program with (the driver uses it only then).
uint16_t ExitCodeOfRun(uint16_t result) {
    if (result != kRunComplete) return ArchiveDamaged ? kExitDamaged : kExitRunFailed;
    // No to an overwrite question, OK to the in-use prompt, an unusable name.
    return FilesExtracted == MembersFound ? kExitAllExtracted : kExitMembersSkipped;
}

void ReportSuccess(HWND dialog) {
    char work[kWorkBufferSize];
    wnsprintf(work, sizeof work, CatalogueText(MsgFilesExtracted), static_cast<int32_t>(FilesExtracted));
    SetDlgItemText(dialog, IDC_STATUS, work);
    if (!AutoFlag) MessageBox(dialog, work, kProgramTitle, MB_OK);
    if (!SendDlgItemMessage(dialog, IDC_RUNAFTER, BM_GETCHECK, 0, 0)) return;
    // The command starts with the target folder as the current drive and folder.
    // A command that does not start fails an automatic run: its caller
    // counted on it.
    if (TargetFolder[0] != '\0' && SelectDriveAndFolder(TargetFolder) != 0) {
        MessageBox(dialog, CatalogueText(MsgChangeFolderFailed), kProgramTitle, MB_OK);
        AutoExitCode = kExitRunFailed;
        return;
    }
    if (CommandText[0] != '\0' && !RunCommand(CommandText)) AutoExitCode = kExitRunFailed;
    EndDialog(dialog, kResultEnd);
}

BOOL OnUnzip(HWND dialog) {
    // From here on "Sch&ließen" is the default button for good.
    SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
    SendDlgItemMessage(dialog, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, 1);
    SendDlgItemMessage(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    OverwriteFlag = static_cast<uint8_t>(SendDlgItemMessage(dialog, IDC_OVERWRITE, BM_GETCHECK, 0, 0));
    GetDlgItemText(dialog, IDC_FOLDER, TargetFolder, kFolderReadSize);
    AnsiToOem(TargetFolder, TargetFolder);
    DropSurroundingQuotes(TargetFolder);
    if (TargetFolder[0] == '\0') {
        MessageBox(dialog, CatalogueText(MsgNoFolder), kProgramTitle, MB_ICONERROR);
    } else {
        SetDlgItemText(dialog, IDC_STATUS, "");
        PrepareMeter(dialog);
        BytesWritten = 0;
        LastMeterUpdate = 0;
        FilesExtracted = 0;
        const uint16_t result = RunExtraction();
        AutoExitCode = ExitCodeOfRun(result);
        FinishMeter(dialog);
        SetDlgItemText(dialog, IDC_STATUS, "");
        if (result != kRunComplete) {
            SetDlgItemText(dialog, IDC_STATUS, CatalogueText(MsgRunCancelled));
            EndDialog(dialog, kResultEnd);
        } else {
            ReportSuccess(dialog);
            if (AutoFlag) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    }
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    return FALSE;
}

BOOL OnCommand(HWND dialog, WPARAM id) {
    switch (id & 0xFFFF) {  // the control id; a notification code above it is not looked at
        case IDOK:
            return OnUnzip(dialog);
        case IDCANCEL:
            // Clicks and keys never get here during a run (the cancel poll
            // takes them); a close request does, and is the poll's to ask about.
            if (RunBusy) {
                CloseRequested = 1;
                return TRUE;
            }
            EndDialog(dialog, kResultEnd);
            return TRUE;
        case IDC_HELPBUTTON:
            ShowHelp();
            return FALSE;
        case IDC_INFOBUTTON:
            MessageBox(dialog, CatalogueText(MsgInfo), kProgramTitle, MB_OK);
            return FALSE;
        case IDC_ARCHIVERBUTTON:
            if (StartArchiver()) EndDialog(dialog, kResultEnd);
            return FALSE;
        default:
            return FALSE;
    }
}

// The meter decision, taken at the first tick that finds no box over the dialog.
BOOL OnTimer(HWND dialog) {
    if (GetLastActivePopup(dialog) != dialog) return FALSE;
    HWND meter = GetDlgItem(dialog, IDC_METER);
    if (MeterTimer) KillTimer(dialog, IDT_METER);
    MeterTimer = 0;
    if (!meter || !RunBusy) return FALSE;
    // A run that has written a third of the total already will end soon.
    if (BytesWritten >= RecordTotalSize() / 3) return FALSE;
    if (HWND status = GetDlgItem(dialog, IDC_STATUS)) ShowWindow(status, SW_HIDE);
    MeterShown = 1;
    ShowWindow(meter, SW_SHOW);
    InvalidateRect(meter, nullptr, FALSE);
    return FALSE;
}

}  // namespace

BOOL MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(dialog);
        case WM_COMMAND:
            return OnCommand(dialog, wParam);
        case WM_TIMER:
            return OnTimer(dialog);
        default:
            return FALSE;
    }
}

void FormatProgressText(char* buffer, int capacity) {
    wnsprintf(buffer, capacity, CatalogueText(MsgDecompressing), LastPathComponent(AnsiName));
}

void ShowProgressText() {
    char text[kProgressTextSize];
    FormatProgressText(text, sizeof text);
    if (MeterShown) return;
    HWND status = GetDlgItem(DialogHandle, IDC_STATUS);
    if (!status) return;
    SetWindowText(status, text);
    InvalidateRect(status, nullptr, FALSE);
}
