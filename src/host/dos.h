// DOS services (INT 21h), reached through the Windows call gate DOS3Call or
// as a direct interrupt (Int21h). Both reach the same services; the two names
// exist because the callers name the way they take.
//
// Registers: far pointers are carried as plain addresses in the four fields
// below. On return `carry` set means failure with the DOS error code in ax.
// Where the long-file-name interface (71xxh) is missing every 71xxh service
// fails with ax = 0x7100. The numbers the calls speak are named in
// dos_vocabulary.h.
#pragma once
#include "host/dos_vocabulary.h"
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

// The folder that the person chose for the members of this run, as DOS names
// it (in the form the services take paths; full or relative, as typed). Links and reparse points at or above
// it are the person's own and are followed as the system resolves them; from
// the folder down the services that make or write entries pass none. Told
// once per run, before its first member, and an empty name when the run
// ends: the host then lets go of what it kept open for the run. Until then,
// and for an empty name, no folder is taken as the person's and no link is
// passed anywhere.
void SetTargetFolder(const char* folder);

}  // namespace host
