// The read-ahead that both hosts put in front of the DOS handles that read
// only (see read_ahead.cpp for why it exists and what it keeps exact). The
// logic is kept by handle slot; each host supplies the positioned read and
// the file's size, and write_behind::MaySameFile tells which handles may
// share a file.
#pragma once
#include <cstdint>

#include "host/types.h"

namespace host {
namespace read_ahead {

// Slots served: those of the write-behind buffer (write_behind::kMaxFiles).
constexpr DWORD kPieceSize = 64 * 1024;  // 32 of the program's blocks per system call

// Supplied by each host.
// Reads up to `count` bytes at `offset` of the file open in the slot,
// without touching the position of the platform's handle that anyone else
// relies on. True with the number read (0 at or past the end), or false
// with the DOS error of the failure.
bool PlatformReadAt(int slot, int64_t offset, BYTE* into, DWORD count, DWORD* got, WORD* error);
// The size of the file open in the slot, for seeks from its end; false with
// the DOS error of the failure.
bool PlatformFileSize(int slot, int64_t* size, WORD* error);

// A handle that reads only entered the slot, its platform handle at
// `position`. Without memory for the piece the handle is read plainly.
void Start(int slot, int64_t position);
// The handle leaves the slot: its piece is freed.
void Stop(int slot);
// True when the slot's reads and seeks go through here.
bool Serves(int slot);
// Reads as many bytes as a plain read would give into *done; false with the
// DOS error when the read failed before a byte was moved.
bool Read(int slot, BYTE* buffer, WORD count, WORD* done, WORD* error);
// Moves the handle's position as the platform's seek would, by a signed
// distance from the DOS origin (kSeekFromStart, ...); the new position, or
// false with the DOS error (kDosSeekError before the start of the file).
bool Seek(int slot, BYTE origin, int64_t distance, int64_t* position, WORD* error);
// Bytes reached the file open in the slot (written, cut, emptied): what the
// other handles of that file read ahead may be stale and is read anew.
void DropOthers(int slot);

}  // namespace read_ahead
}  // namespace host
