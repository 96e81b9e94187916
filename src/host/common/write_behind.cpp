// The write-behind buffer (write_behind.h): one static block of held bytes
// for one file at a time, and per handle slot the failure of a held write
// that its next call has to report.
//
// Subtle: the bytes of a held write reach the disk only in WriteOutHeld, so
// a full disk or a refused write is found there, long after the DOS call
// returned; it is parked in `failed` for the slot and taken by the slot's
// next call, whichever it is. A flush made for another handle's sake never
// reports anything itself.
#include "host/common/write_behind.h"

#include <cstdlib>
#include <cstring>

#include "host/common/dos_services.h"
#include "host/common/seam_state.h"

namespace host {
namespace write_behind {
namespace {

BYTE held[kCapacity];
DWORD heldCount;
int holder = -1;         // the slot whose bytes are held; -1 = none
WORD failed[kMaxFiles];  // DOS error of a held write still to be reported; 0 = none
bool writable[kMaxFiles];
bool exitHookSet;

// Gives bytes to the platform, as far as the disk-space seam lets them.
bool WriteOut(int slot, const BYTE* data, DWORD count, DWORD* written, WORD* error) {
    const DWORD room = seam_internal::DiskRoomFor(count);
    *written = 0;
    if (room == 0) return true;  // the disk is full: nothing is written
    return PlatformWrite(slot, data, room, written, error);
}

void WriteOutHeld() {
    if (holder < 0) return;
    const int slot = holder;
    const DWORD count = heldCount;
    holder = -1;
    heldCount = 0;
    DWORD written = 0;
    WORD error = 0;
    if (!WriteOut(slot, held, count, &written, &error))
        failed[slot] = error;
    else if (written < count)
        failed[slot] = kDosDiskFull;
}

bool TakeFailure(int slot, WORD* error) {
    if (failed[slot] == 0) return false;
    *error = failed[slot];
    failed[slot] = 0;
    return true;
}

// A program that ends with a file still open loses no held bytes: DOS
// writes out its buffers when a process ends, and so do we.
void WriteOutAtExit() { WriteOutHeld(); }

}  // namespace

void Opened(int slot, bool canWrite) {
    failed[slot] = 0;
    writable[slot] = canWrite;
}

// Any one DOS write fits the buffer whole, so only a write-only handle is
// ever written through at once.
static_assert(kCapacity > 0xFFFF, "a 16-bit count always fits the buffer");

bool Write(int slot, const BYTE* data, WORD count, WORD* taken, WORD* error) {
    if (TakeFailure(slot, error)) return false;
    if (holder != slot) {
        WriteOutHeld();  // another file's bytes: a failure stays with that file
    } else if (heldCount + count > kCapacity) {
        WriteOutHeld();
        if (TakeFailure(slot, error)) return false;
    }
    if (!writable[slot]) {
        // Written at once: the platform's answer is the answer.
        DWORD written = 0;
        if (!WriteOut(slot, data, count, &written, error)) return false;
        *taken = static_cast<WORD>(written);
        return true;
    }
    std::memcpy(held + heldCount, data, count);
    heldCount += count;
    holder = slot;
    *taken = count;
    if (!exitHookSet) {
        exitHookSet = true;
        std::atexit(WriteOutAtExit);
    }
    return true;
}

bool Settle(int slot, WORD* error) {
    if (holder >= 0 && (holder == slot || MaySameFile(holder, slot))) WriteOutHeld();
    return !TakeFailure(slot, error);
}

void WriteOutAll() { WriteOutHeld(); }

bool SettleCall(DosRegisters* r) {
    WORD error = 0;
    if (Settle(r->bx - dos::kFirstFileHandle, &error)) return true;
    dos::Fail(r, error);
    return false;
}

bool LooksAtFilesByName(const DosRegisters* r) {
    switch (r->ax >> 8) {
        case kDosCreate:
        case kDosOpen:
        case kDosFindFirst:
            return true;
        case kDosLongNameServices:
            return r->ax == kDosLongFindFirst || r->ax == kDosLongOpen;
        default:
            return false;
    }
}

}  // namespace write_behind
}  // namespace host
