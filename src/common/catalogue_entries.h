// The message catalogue's entries by name: every text the user sees and the
// dialog template. Every part reads them through CatalogueText, which the
// start-up provides (startup/catalogue.cpp) once it has expanded the
// catalogue.
#pragma once

enum CatalogueEntry {
    MsgSetup = 0,
    MsgAutoKeyword = 1,
    MsgCancelQuestion = 2,
    MsgFileInUse = 3,
    MsgRunCancelled = 4,
    MsgCommandFailed = 5,
    MsgChangeFolderFailed = 6,
    MsgOverwriteQuestion = 7,
    MsgNoFolder = 8,
    MsgTempSuffix = 9,
    MsgNoLongNames = 10,
    MsgTempVariable = 11,
    MsgFilesExtracted = 12,
    MsgPrompt = 13,
    MsgArchiverName = 14,
    MsgExtensionsSection = 15,
    MsgRunAfterLabel = 16,
    MsgNameTooLong = 17,  // a member name longer than the name buffer
    MsgArchiverMissing = 18,
    MsgCannotCreateOutput = 19,
    MsgUnsupportedMethod = 20,
    MsgBadCrc = 21,
    MsgBadHeader = 22,
    MsgCannotCreateFolder = 23,
    MsgBadCommandLine = 24,
    MsgDecompressing = 25,
    MsgWriteError = 26,
    MsgReadError = 27,
    MsgSeekError = 28,
    MsgHelp = 29,
    MsgDamagedZip = 30,
    MsgInfo = 31,
    MsgPathTooLong = 32,  // a target path longer than the path buffers
    MsgReserved33 = 33,
    MsgDialogTemplate = 34,
};
constexpr int kCatalogueEntries = 35;

// The text of `entry` in the Windows character set (the template as it is).
char* CatalogueText(int entry);
