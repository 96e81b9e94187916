// The write-behind buffer that both hosts put in front of their file writes.
// The program writes its files in blocks of 2048 bytes; one system call per
// block costs more than the copy it makes, so a host holds consecutive
// writes to one file here and gives them to the platform in large pieces.
//
// What holding must never change:
// - A write that the platform would refuse at once is not held: only files
//   opened for writing are, and a write on a file with held bytes of its own
//   goes to the end of those bytes, where the platform would put it.
// - Every other call on the file (read, seek, cutting it, set time, close)
//   and every call that may look at the same file by another handle or by
//   name comes after the held bytes are on disk: the host calls Settle or
//   WriteOutAll first.
// - A held write that fails (a full disk takes fewer bytes, or the platform
//   refuses them) is reported at the next call on that handle: the next
//   write, seek, read, set time or close fails with the DOS error, once.
//
// One buffer serves all files: the program writes one file at a time, and a
// write to another file first puts the held bytes on disk. It is static, so
// holding takes no allocation that the program could see.
#pragma once
#include "host/dos.h"
#include "host/types.h"

namespace host {
namespace write_behind {

constexpr int kMaxFiles = 64;           // handle slots served (0 .. kMaxFiles - 1)
constexpr DWORD kCapacity = 64 * 1024;  // bytes held at most: 32 of the program's blocks

// Supplied by each host.
// Writes `count` bytes at the file's own position and moves it on. True with
// the number written (fewer than `count` when the disk is full), or false
// with the DOS error of a failure.
bool PlatformWrite(int slot, const BYTE* data, DWORD count, DWORD* written, WORD* error);
// True when the files open in two slots may be one file. A "yes" too many
// costs one early write of the held bytes, a "no" too many a wrong answer.
bool MaySameFile(int slot, int other);

// A handle entered the slot; `writable` when it was opened for writing.
void Opened(int slot, bool writable);
// A write of `count` (> 0) bytes on the slot: held, or written through when
// it does not fit the buffer. True with the bytes taken; false with the DOS
// error when an earlier held write of this handle failed (this write is not
// made) or the platform refused this one.
bool Write(int slot, const BYTE* data, WORD count, WORD* taken, WORD* error);
// Before any other call on the slot: its held bytes go to disk, and those of
// another handle that may be the same file. False with the DOS error when a
// held write of this handle failed; the call then fails with it.
bool Settle(int slot, WORD* error);
// Before a call that names files by path: every held byte goes to disk (a
// failure waits for the next call on its handle).
void WriteOutAll();

// The two rules in DOS terms. Settle for the call on the handle in BX; on a
// failure the call has failed: carry set, the DOS error in AX.
bool SettleCall(DosRegisters* r);
// True for the calls that look at files by name: opens and finds.
bool LooksAtFilesByName(const DosRegisters* r);

}  // namespace write_behind
}  // namespace host
