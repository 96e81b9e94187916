// The numbers of the DOS interface (INT 21h), written once for the file layer
// that calls the services and for the two hosts that answer them: service
// numbers, error codes, file attributes, open modes, the actions of the
// extended open, and the layout of the records that DOS fills.
//
// The names follow DOS's and Windows' own (ERROR_FILE_NOT_FOUND is
// kDosFileNotFound, FILE_ATTRIBUTE_READONLY kAttrReadOnly, FILE_TRUNCATE
// kFileTruncate); the originals are macros of <windows.h>, which the Win32
// host includes, so they cannot be used as they are.
#pragma once
#include "host/types.h"

namespace host {

// --- services -------------------------------------------------------------
// A service is named by its number in AH ("function 3Fh"); one whose AL
// selects a sub-function by the whole AX ("function 5701h"), as DOS's own
// references name them. The test seams take service numbers the same way.

// AX for a call: the service in AH, a sub-function or parameter in AL.
constexpr WORD DosAx(BYTE service, BYTE al = 0) { return static_cast<WORD>(service << 8 | al); }

constexpr BYTE kDosSelectDisk = 0x0E;
constexpr BYTE kDosSetDta = 0x1A;  // set the disk transfer area
constexpr BYTE kDosGetDta = 0x2F;
constexpr BYTE kDosMakeDirectory = 0x39;
constexpr BYTE kDosChangeDirectory = 0x3B;
constexpr BYTE kDosCreate = 0x3C;  // create a file, emptying one that exists
constexpr BYTE kDosOpen = 0x3D;    // AL: access and sharing mode
constexpr BYTE kDosClose = 0x3E;
constexpr BYTE kDosRead = 0x3F;
constexpr BYTE kDosWrite = 0x40;
constexpr BYTE kDosSeek = 0x42;  // AL: the origin
constexpr BYTE kDosFindFirst = 0x4E;
constexpr BYTE kDosFileDateTime = 0x57;  // AL 0 gets, AL 1 sets
constexpr WORD kDosSetFileTime = DosAx(kDosFileDateTime, 1);

// The long-name services of Windows 95 share AH 71h. AL names the service;
// where a classic one does the same with short names, AL is its number.
constexpr BYTE kDosLongNameServices = 0x71;
constexpr WORD kDosLongMakeDirectory = DosAx(kDosLongNameServices, kDosMakeDirectory);
constexpr WORD kDosLongChangeDirectory = DosAx(kDosLongNameServices, kDosChangeDirectory);
constexpr WORD kDosLongFindFirst = DosAx(kDosLongNameServices, kDosFindFirst);
constexpr WORD kDosLongFullPath = 0x7160;
constexpr WORD kDosLongOpen = 0x716C;  // extended open or create
constexpr WORD kDosLongVolumeInfo = 0x71A0;
constexpr WORD kDosLongFindClose = 0x71A1;
// The 64-bit move of the file pointer (FAT32's extended seek): BX the handle,
// CL the origin, DS:DX a signed 64-bit distance, little-endian, which comes
// back as the new position. Our own service beside 42h, whose 32-bit
// positions stay for the callers that use them; the hosts offer it whether or
// not the long-name interface is there.
constexpr WORD kDosLongSeek = 0x7142;

// --- error codes (AX when the carry is set) -------------------------------
constexpr WORD kDosInvalidFunction = 1;  // unknown service or sub-function
constexpr WORD kDosFileNotFound = 2;
constexpr WORD kDosPathNotFound = 3;
constexpr WORD kDosTooManyOpenFiles = 4;
constexpr WORD kDosAccessDenied = 5;
constexpr WORD kDosInvalidHandle = 6;
constexpr WORD kDosInvalidAccess = 12;  // an access code other than 0, 1, 2
constexpr WORD kDosInvalidDrive = 15;
constexpr WORD kDosNoMoreFiles = 18;
constexpr WORD kDosSeekError = 25;
constexpr WORD kDosWriteFault = 29;
constexpr WORD kDosReadFault = 30;
constexpr WORD kDosDiskFull = 39;  // a write found no room (DOS 4 and later)
constexpr WORD kDosFileExists = 80;
constexpr WORD kDosNoLongNames = 0x7100;  // the long-name interface is missing

// --- file attributes (the Win32 ones have the same bit values) ------------
constexpr BYTE kAttrNormal = 0x00;  // DOS's; Win32's FILE_ATTRIBUTE_NORMAL is 0x80
constexpr BYTE kAttrReadOnly = 0x01;
constexpr BYTE kAttrHidden = 0x02;
constexpr BYTE kAttrSystem = 0x04;
constexpr BYTE kAttrVolumeLabel = 0x08;
constexpr BYTE kAttrDirectory = 0x10;
constexpr BYTE kAttrArchive = 0x20;
constexpr BYTE kAttrDosBits = 0x3F;  // all the attributes DOS knows
// A search finds entries with these only when its attribute mask names them.
constexpr BYTE kAttrSelective = kAttrHidden | kAttrSystem | kAttrDirectory;

// --- open modes (AL of 3Dh, BX of 716Ch): access in bits 0-2, sharing 4-6 --
constexpr WORD kOpenAccessMask = 0x0007;
constexpr WORD kOpenAccessReadOnly = 0;
constexpr WORD kOpenAccessWriteOnly = 1;
constexpr WORD kOpenAccessReadWrite = 2;
constexpr WORD kOpenShareMask = 0x0070;
constexpr WORD kOpenShareCompatible = 0x0000;
constexpr WORD kOpenShareDenyReadWrite = 0x0010;
constexpr WORD kOpenShareDenyWrite = 0x0020;
constexpr WORD kOpenShareDenyRead = 0x0030;
constexpr WORD kOpenShareDenyNone = 0x0040;

// --- 716Ch: the action (DX) and what was done (CX) --------------------------
// The low nibble says what to do when the file exists, the high one when it
// is missing.
constexpr WORD kActionIfExistsMask = 0x000F;
constexpr WORD kActionIfMissingMask = 0x00F0;
constexpr WORD kFileOpen = 0x0001;      // open an existing file
constexpr WORD kFileTruncate = 0x0002;  // open an existing file and empty it
constexpr WORD kFileCreate = 0x0010;    // create a missing file
constexpr WORD kActionOpened = 1;
constexpr WORD kActionCreatedOpened = 2;
constexpr WORD kActionReplacedOpened = 3;

// --- 42h: the origin of a seek (AL) -----------------------------------------
constexpr BYTE kSeekFromStart = 0;
constexpr BYTE kSeekFromCurrent = 1;
constexpr BYTE kSeekFromEnd = 2;  // the largest origin DOS knows

// --- 7160h: the form of the path asked for (CL) -----------------------------
constexpr BYTE kPathFormFull = 0;
constexpr BYTE kPathFormShort = 1;  // the 8.3 form
constexpr BYTE kPathFormLong = 2;

// --- 714Eh: the form of the file times asked for (SI) -----------------------
constexpr WORD kFindTimesFileTime = 0;  // 64-bit, 100 ns since 1601, UTC
constexpr WORD kFindTimesDos = 1;       // DOS date and time, local

// --- 71A0h: file-system flags (BX) ------------------------------------------
constexpr WORD kFsLfnApis = 0x4000;  // the long-name services work on this volume

// --- the records that DOS fills ---------------------------------------------
constexpr int kDosMaxPath = 260;  // the longest path with its terminator (MAX_PATH)

constexpr int kDtaSize = 43;  // disk transfer area after 4Eh
constexpr int kDtaAttribute = 21;
constexpr int kDtaTime = 22;
constexpr int kDtaDate = 24;
constexpr int kDtaSize32 = 26;
constexpr int kDtaName = 30;
constexpr int kDtaNameSize = 13;  // 8.3 name with its terminator

constexpr int kFindDataSize = 318;  // find-data record of 714Eh (WIN32_FIND_DATA)
constexpr int kFindDataAttributes = 0;
constexpr int kFindDataCreationTime = 4;  // each time 8 bytes
constexpr int kFindDataAccessTime = 12;
constexpr int kFindDataWriteTime = 20;
constexpr int kFindDataSizeHigh = 28;
constexpr int kFindDataSizeLow = 32;
constexpr int kFindDataLongName = 44;
constexpr int kFindDataLongNameSize = kDosMaxPath;
constexpr int kFindDataShortName = 304;
constexpr int kFindDataShortNameSize = 14;

}  // namespace host
