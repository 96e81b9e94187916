// Between the shared half of the DOS services and each host's half. The
// shared half (dos_dispatch.cpp) is the entry: it consults the seams, picks
// the service by AX, and answers itself what needs no platform (the disk
// transfer area). Each host answers the rest with the services declared
// below, under the same names on Linux and on Windows, and keeps its open
// files and searches in the numbered tables of dos_tables.cpp.
#pragma once
#include <cstdint>

#include "host/dos.h"

namespace host {
namespace dos {

// --- results ----------------------------------------------------------------
inline void Succeed(DosRegisters* r) { r->carry = false; }

inline void Fail(DosRegisters* r, WORD error) {
    r->carry = true;
    r->ax = error;
}

inline void SetAl(DosRegisters* r, BYTE value) { r->ax = static_cast<WORD>((r->ax & 0xFF00) | value); }

// The disk transfer area that 1Ah made current; until then the one that DOS
// keeps in the program segment prefix.
BYTE* CurrentDta();

// --- numbered tables ----------------------------------------------------------
// DOS names an open file or search by a small number; a table gives the
// number `first + i` to slot i and keeps there what the host needs (a
// descriptor, a HANDLE), 0 meaning free. Each host sizes its tables.
constexpr WORD kFirstFileHandle = 5;    // 0 to 4 are DOS's standard devices, so never 0
constexpr WORD kFirstSearchHandle = 1;  // 714Eh search handles; 0 is none

struct NumberTable {
    intptr_t* slots;
    int size;
    WORD first;
};

bool HasRoom(const NumberTable& table);
// Puts a nonzero `value` into the first free slot; its number, 0 when full.
WORD Enter(NumberTable* table, intptr_t value);
// What slot `number` holds; 0 when the number is out of range or free.
intptr_t Lookup(const NumberTable& table, WORD number);
void Release(NumberTable* table, WORD number);

// --- what each host answers -------------------------------------------------
void SelectDisk(DosRegisters* r);       // 0Eh
void MakeDirectory(DosRegisters* r);    // 39h, 7139h
void ChangeDirectory(DosRegisters* r);  // 3Bh, 713Bh
void Create(DosRegisters* r);           // 3Ch
void Open(DosRegisters* r);             // 3Dh
void Close(DosRegisters* r);            // 3Eh
void Read(DosRegisters* r);             // 3Fh
void Write(DosRegisters* r);            // 40h
void Seek(DosRegisters* r);             // 42h
void LongSeek(DosRegisters* r);         // 7142h
void FindFirst(DosRegisters* r);        // 4Eh
void SetFileTime(DosRegisters* r);      // 5701h
void LongFindFirst(DosRegisters* r);    // 714Eh
void LongFullPath(DosRegisters* r);     // 7160h
void LongOpen(DosRegisters* r);         // 716Ch
void LongVolumeInfo(DosRegisters* r);   // 71A0h
void LongFindClose(DosRegisters* r);    // 71A1h

}  // namespace dos
}  // namespace host
