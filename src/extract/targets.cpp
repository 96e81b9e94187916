// Target paths and the overwrite policy: where a member goes (the member
// name joined to the target folder), whether it may be written at all (not
// over a loaded program or library, not over an existing file unless the
// flag or the user allows it), and the folders it needs.
//
// Relies on the directory services (PathExists, MakeFolder), the module
// lookup of the platform, the meter's calls of progress_calls.h, and
// FatalMessage and the recovery point.
//
// Subtle points:
// - MemberName holds the OEM form of the path throughout; the prompts show
//   the ANSI form, made in AnsiName just before each prompt.
// - A joined path that the file layer could not take whole (it copies at
//   most 259 characters for DOS) ends the run: a shortened path would name
//   another file. Checked while joining, so no later step ever sees a path
//   longer than its work buffers.
// - MakeFolders counts an existing folder as made: either PathExists finds
//   it or MakeFolder meets the "access denied" that DOS gives for it. A bare
//   drive is never made.
#include "extract/targets.h"

#include "common/catalogue_entries.h"
#include "common/driver_calls.h"
#include "common/globals.h"
#include "common/recovery.h"
#include "extract/progress_calls.h"
#include "extract/stages.h"
#include "host/host.h"
#include "host/path_separators.h"
#include "platform/dirs.h"

using namespace host;

namespace {

constexpr char kDriveColon = ':';
constexpr int kPathLimit = 259;                   // the longest path the file layer hands to DOS whole
constexpr int kModuleNameLimit = 260;             // GetModuleFileName's size for the module's path
constexpr UINT kInUseStyle = MB_OKCANCEL;         // 0x0001, no icon
constexpr UINT kOverwriteStyle = MB_YESNOCANCEL;  // 0x0003, no icon

// The 19 punctuation characters that a short name may hold besides letters,
// digits and the bytes from 0x80 up.
constexpr char kValidPunctuation[] = "!#$%&'()-.:@\\^_`{}~";

int Length(const char* text) {
    int length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

[[noreturn]] void ReportPathTooLong() {
    OemToAnsi(MemberName, AnsiName);
    wnsprintf(MessageBuffer, kMessageBufferSize, CatalogueText(MsgPathTooLong), AnsiName);
    FatalMessage(MessageBuffer);
}

}  // namespace

int IsInvalidNameChar(uint8_t character) {
    if ((character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
        (character >= '0' && character <= '9') || character >= 0x80)
        return 0;
    for (const char* p = kValidPunctuation; *p != '\0'; ++p)
        if (static_cast<uint8_t>(*p) == character) return 0;
    return 1;
}

char* LastPathComponent(char* path) {
    int length = Length(path);
    // The first character is never taken as a separator.
    for (int i = length - 1; i >= 1; --i)
        if (IsSeparator(path[i])) return path + i + 1;
    return path;
}

const char* LastPathComponent(const char* path) { return LastPathComponent(const_cast<char*>(path)); }

int JoinTargetPath() {
    if (TargetFolder[0] != '\0') {
        char work[kPathBufferSize];
        int folderLength = Length(TargetFolder);
        const char* name = IsSeparator(MemberName[0]) ? MemberName + 1 : MemberName;
        int nameLength = Length(name);
        bool addSeparator = !IsSeparator(TargetFolder[folderLength - 1]);
        int total = folderLength + (addSeparator ? 1 : 0) + nameLength;
        if (total > kPathLimit) ReportPathTooLong();
        int at = 0;
        for (int i = 0; i < folderLength; ++i) work[at++] = TargetFolder[i];
        if (addSeparator) work[at++] = kBackslash;
        for (int i = 0; i < nameLength; ++i) work[at++] = name[i];
        work[at] = '\0';
        for (int i = 0; i <= at; ++i) MemberName[i] = work[i];
    } else if (Length(MemberName) > kPathLimit) {
        ReportPathTooLong();
    }
    for (char* p = MemberName; *p != '\0'; ++p)
        if (*p == kSlash) *p = kBackslash;
    return 1;
}

int IsFileInUse(const char* path) {
    // The lookup gets the path as DOS sees it (OEM), and the module's name
    // comes back in the same form; the prompt shows the ANSI form.
    char moduleName[kModuleNameLimit + 1];
    moduleName[0] = '\0';
    HMODULE module = GetModuleHandle(path);
    if (module != nullptr && GetModuleFileName(module, moduleName, kModuleNameLimit) <= 0)
        moduleName[0] = '\0';
    moduleName[kModuleNameLimit] = '\0';
    if (lstrcmpi(moduleName, path) != 0) return 0;

    OemToAnsi(path, AnsiName);
    wnsprintf(MessageBuffer, kMessageBufferSize, CatalogueText(MsgFileInUse), AnsiName);
    if (MessageBox(DialogHandle, MessageBuffer, kProgramTitle, kInUseStyle) == IDOK) return 1;
    Throw(RecoveryPoint, kUnwindCancelled);
}

int MakeFolders() {
    char work[kPathBufferSize];
    int length = Length(MemberName);
    for (int i = 0; i <= length; ++i) work[i] = MemberName[i];
    char* p = IsSeparator(work[0]) ? work + 1 : work;
    char* end = LastPathComponent(work);
    while (p < end) {
        while (!IsSeparator(*p)) ++p;
        *p = '\0';
        bool bareDrive = work[1] == kDriveColon && work[2] == '\0';
        if (PathExists(work) != 0 && !bareDrive && MakeFolder(work) != 0) {
            OemToAnsi(work, work);
            wnsprintf(MessageBuffer, kMessageBufferSize, CatalogueText(MsgCannotCreateFolder), work);
            FatalMessage(MessageBuffer);
        }
        *p++ = kBackslash;
    }
    return 1;
}

int ConfirmOverwrite() {
    if (OverwriteFlag != 0) return 1;
    if (PathExists(MemberName) != 0) return 1;
    if (MeterShown) {
        MoveMeter(MeterPosition());
        RepaintMeter();
    }
    OemToAnsi(MemberName, AnsiName);
    wnsprintf(MessageBuffer, kMessageBufferSize, CatalogueText(MsgOverwriteQuestion), AnsiName);
    switch (MessageBox(DialogHandle, MessageBuffer, kProgramTitle, kOverwriteStyle)) {
        case IDCANCEL:
            Throw(RecoveryPoint, kUnwindCancelled);
        case IDYES:
            return 1;
        default:
            return 0;
    }
}
