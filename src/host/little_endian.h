// Little-endian reads and stores: the byte order of every number in the ZIP
// records, the stub record and the DOS records (disk transfer area, find
// data, volume information). Written once here, at the bottom of the stack,
// so that both hosts' DOS services and every part of the program share one
// definition; it depends on nothing but the basic types.
#pragma once
#include "host/types.h"

namespace host {

inline WORD Little16(const BYTE* bytes) { return static_cast<WORD>(bytes[0] | (bytes[1] << 8)); }

inline DWORD Little32(const BYTE* bytes) {
    return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
           (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

// Zip64's sizes and counts.
inline unsigned long long Little64(const BYTE* bytes) {
    return Little32(bytes) | (static_cast<unsigned long long>(Little32(bytes + 4)) << 32);
}

inline void Put16(BYTE* at, WORD value) {
    at[0] = static_cast<BYTE>(value);
    at[1] = static_cast<BYTE>(value >> 8);
}

inline void Put32(BYTE* at, DWORD value) {
    Put16(at, static_cast<WORD>(value));
    Put16(at + 2, static_cast<WORD>(value >> 16));
}

}  // namespace host
