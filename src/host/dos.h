// DOS services (INT 21h), reached through the Windows call gate DOS3Call or
// as a direct interrupt (Int21h). Both reach the same services; the two names
// exist because the callers name the way they take.
//
// Registers: far pointers are carried as plain addresses in the four fields
// below. On return `carry` set means failure with the DOS error code in ax.
// Where the long-file-name interface (71xxh) is missing every 71xxh service
// fails with ax = 0x7100.
#pragma once
#include "host/types.h"

namespace host {

struct DosRegisters {
    WORD ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    void* ds_dx = nullptr;  // DS:DX
    void* ds_si = nullptr;  // DS:SI
    void* es_di = nullptr;  // ES:DI
    void* es_bx = nullptr;  // ES:BX (result of 2Fh)
    bool carry = false;
};

void DOS3Call(DosRegisters* registers);
void Int21h(DosRegisters* registers);

// DOS error codes.
constexpr WORD kDosFileNotFound = 2;
constexpr WORD kDosPathNotFound = 3;
constexpr WORD kDosTooManyOpenFiles = 4;
constexpr WORD kDosAccessDenied = 5;
constexpr WORD kDosInvalidHandle = 6;
constexpr WORD kDosInvalidDrive = 15;
constexpr WORD kDosNoMoreFiles = 18;
constexpr WORD kDosDiskFull = 39;          // a write found no room (DOS 4 and later)
constexpr WORD kDosFileExists = 80;
constexpr WORD kDosNoLongNames = 0x7100;  // the long-name interface is missing

// Layout facts of the records that DOS fills.
constexpr int kDtaSize = 43;          // disk transfer area after 4Eh
constexpr int kDtaAttribute = 21;
constexpr int kDtaTime = 22;
constexpr int kDtaDate = 24;
constexpr int kDtaSize32 = 26;
constexpr int kDtaName = 30;          // 8.3 name, 13 bytes
constexpr int kFindDataSize = 318;    // find-data record of 714Eh
constexpr int kFindDataAttributes = 0;
constexpr int kFindDataSizeHigh = 28;
constexpr int kFindDataSizeLow = 32;
constexpr int kFindDataLongName = 44;   // 260 bytes
constexpr int kFindDataShortName = 304; // 14 bytes

}  // namespace host
