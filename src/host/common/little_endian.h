// Little-endian stores into the records that DOS fills (disk transfer area,
// find data, volume information), shared by both hosts' DOS services.
#pragma once
#include "host/types.h"

namespace host {

inline void Put16(BYTE* at, WORD value) {
    at[0] = static_cast<BYTE>(value);
    at[1] = static_cast<BYTE>(value >> 8);
}

inline void Put32(BYTE* at, DWORD value) {
    Put16(at, static_cast<WORD>(value));
    Put16(at + 2, static_cast<WORD>(value >> 16));
}

}  // namespace host
